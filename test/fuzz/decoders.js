// The string decoders and encoders behind Buffer (base64, hex, UTF-8, UCS-2 and the 8-bit
// ones) on any input: bytes to text and back, any text to bytes, writes into a window of a
// larger buffer, which must stay inside it, and the stream decoder over a text's bytes cut in
// two anywhere, which must give the text whole.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var StringDecoder = require('string_decoder').StringDecoder;

var encodings = ['utf8', 'ucs2', 'base64', 'hex', 'binary', 'ascii'];
// Encodings whose text gives back every byte.
var exact = { base64: true, hex: true, binary: true };

fuzz(function(data) {
  if (data.length === 0) return;
  var enc = encodings[data[0] % encodings.length];
  var bytes = data.slice(1);

  var text = bytes.toString(enc);
  var back = new Buffer(text, enc);
  if (exact[enc]) check(back.equals(bytes), enc + ' round trip');
  if (enc === 'ucs2') check(back.equals(bytes.slice(0, bytes.length & ~1)), 'ucs2 round trip');
  if (enc === 'utf8') check(back.toString('utf8') === text, 'utf8 text round trip');
  check(back.length === Buffer.byteLength(text, enc), enc + ' byteLength of its own text');

  var cut = data[0] % (back.length + 1);
  var decoder = new StringDecoder(enc);
  var streamed = decoder.write(back.slice(0, cut)) + decoder.write(back.slice(cut)) + decoder.end();
  check(streamed === back.toString(enc), enc + ' decoded in two pieces cut at ' + cut);

  // Any text, 8-bit and 16-bit (lone surrogates included), in the encoding.
  [bytes.toString('binary'), bytes.toString('ucs2')].forEach(function(s) {
    var decoded;
    try {
      decoded = new Buffer(s, enc);
    } catch (e) {
      check(enc === 'hex' && e instanceof TypeError, enc + ' threw ' + e);
      return;
    }
    check(decoded.length <= Buffer.byteLength(s, enc), enc + ' decoded more than byteLength');

    // A write into a window leaves the bytes around it alone.
    var offset = data[0] % 7, room = bytes.length % 13;
    var target = new Buffer(offset + room + 8);
    target.fill(0xa5);
    var written = target.write(s, offset, room, enc);
    check(written >= 0 && written <= room, enc + ' write count ' + written);
    for (var i = 0; i < target.length; i++) {
      if (i >= offset && i < offset + written) continue;
      check(target[i] === 0xa5, enc + ' write touched byte ' + i);
    }
  });
});
