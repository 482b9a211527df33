'use strict';

// TextEncoder (UTF-8) and TextDecoder (UTF-8, UTF-16LE and Latin-1), over the buffer
// encodings; a decoder in stream mode keeps a character split across calls.

var StringDecoder = require('string_decoder').StringDecoder;

function TextEncoder() {}

TextEncoder.prototype.encoding = 'utf-8';

TextEncoder.prototype.encode = function(input) {
  return new Uint8Array(new Buffer(input === undefined ? '' : String(input), 'utf8'));
};

// Writes whole characters only; read counts the UTF-16 units taken from the source.
TextEncoder.prototype.encodeInto = function(source, destination) {
  source = String(source);
  var target = Buffer.from(destination.buffer, destination.byteOffset, destination.byteLength);
  var written = target.utf8Write(source, 0, target.length);
  return { read: target.utf8Slice(0, written).length, written: written };
};

var labels = {
  'utf-8': 'utf-8', 'utf8': 'utf-8', 'unicode-1-1-utf-8': 'utf-8',
  'utf-16le': 'utf-16le', 'utf-16': 'utf-16le',
  'latin1': 'latin1', 'iso-8859-1': 'latin1', 'ascii': 'latin1', 'us-ascii': 'latin1',
  'windows-1252': 'latin1'
};
var bufferEncodings = { 'utf-8': 'utf8', 'utf-16le': 'utf16le', 'latin1': 'latin1' };

function TextDecoder(label, options) {
  var name = labels[String(label === undefined ? 'utf-8' : label).trim().toLowerCase()];
  if (!name)
    throw new RangeError('The "' + label + '" encoding is not supported');
  options = options || {};
  this.encoding = name;
  this.fatal = !!options.fatal;
  this.ignoreBOM = !!options.ignoreBOM;
  this._decoder = null;
  this._atStart = true;
}

function bytesOf(input) {
  if (input === undefined)
    return new Buffer(0);
  if (ArrayBuffer.isView(input))
    return Buffer.from(input.buffer, input.byteOffset, input.byteLength);
  if (input instanceof ArrayBuffer ||
      (typeof SharedArrayBuffer === 'function' && input instanceof SharedArrayBuffer))
    return Buffer.from(input);
  throw new TypeError('The "input" argument must be an ArrayBuffer or ArrayBufferView');
}

TextDecoder.prototype.decode = function(input, options) {
  var bytes = bytesOf(input);
  var stream = !!(options && options.stream);
  if (!this._decoder)
    this._decoder = new StringDecoder(bufferEncodings[this.encoding]);
  if (this.fatal && this.encoding === 'utf-8')
    checkUtf8(this._decoder, bytes, stream);

  var text = stream ? this._decoder.write(bytes) : this._decoder.end(bytes);
  if (this._atStart && text.length > 0) {
    if (!this.ignoreBOM && text.charCodeAt(0) === 0xFEFF && this.encoding !== 'latin1')
      text = text.slice(1);
    this._atStart = false;
  }
  if (!stream) {
    this._decoder = null;
    this._atStart = true;
  }
  return text;
};

function invalid() {
  return new TypeError('The encoded data was not valid for encoding utf-8');
}

// The bytes pending in the decoder and these must form whole UTF-8 sequences, except for
// an unfinished one at the end while streaming.
function checkUtf8(decoder, bytes, stream) {
  var pending = decoder.charReceived || 0;
  var all = pending ? Buffer.concat([decoder.charBuffer.slice(0, pending), bytes]) : bytes;
  var i = 0;
  while (i < all.length) {
    var b = all[i];
    var need = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 :
               b >= 0xF0 && b < 0xF5 ? 3 : -1;
    if (need < 0)
      throw invalid();
    if (i + need >= all.length && need > 0) {
      if (!stream)
        throw invalid();
      need = all.length - i - 1;
    }
    for (var j = 1; j <= need; j++) {
      var c = all[i + j];
      if ((c & 0xC0) !== 0x80)
        throw invalid();
      if (j === 1 && ((b === 0xE0 && c < 0xA0) || (b === 0xED && c > 0x9F) ||
                      (b === 0xF0 && c < 0x90) || (b === 0xF4 && c > 0x8F)))
        throw invalid();
    }
    i += need + 1;
  }
}

exports.TextEncoder = TextEncoder;
exports.TextDecoder = TextDecoder;
