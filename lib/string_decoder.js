'use strict';

// Turns chunks of bytes into strings without splitting a character that spans chunks.

function assertEncoding(encoding) {
  if (encoding && !Buffer.isEncoding(encoding))
    throw new Error('Unknown encoding: ' + encoding);
}

var StringDecoder = exports.StringDecoder = function(encoding) {
  this.encoding = (encoding || 'utf8').toLowerCase().replace(/[-_]/, '');
  assertEncoding(encoding);
  switch (this.encoding) {
    case 'utf8':
      // A surrogate encoded on its own takes three bytes.
      this.surrogateSize = 3;
      break;
    case 'ucs2':
    case 'utf16le':
      this.surrogateSize = 2;
      this.detectIncompleteChar = utf16DetectIncompleteChar;
      break;
    case 'base64':
    case 'base64url':
      // Groups of three bytes make four characters.
      this.surrogateSize = 3;
      this.detectIncompleteChar = base64DetectIncompleteChar;
      break;
    default:
      this.write = passThroughWrite;
      return;
  }

  // Bytes of the character being completed: enough for a surrogate pair.
  this.charBuffer = new Buffer(6);
  this.charReceived = 0;
  this.charLength = 0;
};


StringDecoder.prototype.write = function(buffer) {
  var charStr = '';
  // Complete the character the last chunk ended in.
  while (this.charLength) {
    var available = Math.min(this.charLength - this.charReceived, buffer.length);
    buffer.copy(this.charBuffer, this.charReceived, 0, available);
    this.charReceived += available;

    if (this.charReceived < this.charLength)
      return charStr;

    buffer = buffer.slice(available, buffer.length);
    var completed = this.charBuffer.slice(0, this.charLength).toString(this.encoding);

    // A high surrogate waits for its partner. Only the last one does: one before it had
    // none and is text.
    var lastUnit = completed.length - 1;
    var charCode = completed.charCodeAt(lastUnit);
    if (charCode >= 0xD800 && charCode <= 0xDBFF) {
      var size = this.surrogateSize;
      charStr += completed.substring(0, lastUnit);
      this.charBuffer.copy(this.charBuffer, 0, this.charLength - size, this.charLength);
      this.charReceived = size;
      this.charLength = 2 * size;
      continue;
    }
    charStr += completed;
    this.charReceived = this.charLength = 0;

    if (buffer.length === 0)
      return charStr;
    break;
  }

  this.detectIncompleteChar(buffer);

  var end = buffer.length;
  if (this.charLength) {
    buffer.copy(this.charBuffer, 0, buffer.length - this.charReceived, end);
    end -= this.charReceived;
  }

  charStr += buffer.toString(this.encoding, 0, end);

  var last = charStr.length - 1;
  var charCode = charStr.charCodeAt(last);
  if (charCode >= 0xD800 && charCode <= 0xDBFF) {
    // Hold back only the surrogate's own bytes, ahead of the incomplete tail.
    var size = this.surrogateSize;
    this.charBuffer.copy(this.charBuffer, size, 0, this.charReceived);
    buffer.copy(this.charBuffer, 0, end - size, end);
    this.charLength += size;
    this.charReceived += size;
    return charStr.substring(0, last);
  }

  return charStr;
};


// Sets charLength to the size of a character the buffer ends inside (0 if none) and
// charReceived to the number of its bytes present.
StringDecoder.prototype.detectIncompleteChar = function(buffer) {
  var i = (buffer.length >= 3) ? 3 : buffer.length;

  // Look for a lead byte among the last three bytes, farthest first.
  for (; i > 0; i--) {
    var c = buffer[buffer.length - i];

    // 110XXXXX
    if (i == 1 && c >> 5 == 0x06) {
      this.charLength = 2;
      break;
    }

    // 1110XXXX
    if (i <= 2 && c >> 4 == 0x0E) {
      this.charLength = 3;
      break;
    }

    // 11110XXX
    if (i <= 3 && c >> 3 == 0x1E) {
      this.charLength = 4;
      break;
    }
  }
  this.charReceived = i;
};


StringDecoder.prototype.end = function(buffer) {
  var res = '';
  if (buffer && buffer.length)
    res = this.write(buffer);

  if (this.charReceived) {
    res += this.charBuffer.slice(0, this.charReceived).toString(this.encoding);
    this.charReceived = this.charLength = 0;
  }

  return res;
};


function passThroughWrite(buffer) {
  return buffer.toString(this.encoding);
}

function utf16DetectIncompleteChar(buffer) {
  this.charReceived = buffer.length % 2;
  this.charLength = this.charReceived ? 2 : 0;
}

function base64DetectIncompleteChar(buffer) {
  this.charReceived = buffer.length % 3;
  this.charLength = this.charReceived ? 3 : 0;
}
