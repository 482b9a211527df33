// A write into a buffer touches exactly the bytes it reports, in every encoding: fast paths
// that store whole words, padding and a string cut off at the end of the buffer included.
var common = require('../../common');

var FILL = 0xee;
var SIZE = 40;

function rope(a, b) { return [a, b].join(''); }  // a string the engine builds by joining

var foobar = 'Zm9vYmFy';              // 'foobar'
var b64Long = foobar.repeat(5);        // 30 bytes
var b64Steps = foobar.repeat(8);       // 48 bytes: whole steps of the vector decoders
var twoByte = '\u4e00';                // outside every alphabet, makes the string two-byte

// [encoding, string, offset, length (undefined: to the end)]
var cases = [
  ['base64', foobar, 0],
  ['base64', foobar, 3],
  ['base64', foobar, 0, 5],
  ['base64', foobar, SIZE - 6],
  ['base64', foobar, SIZE - 4],
  ['base64', b64Long, 0],
  ['base64', b64Long, 1, 29],
  ['base64', b64Long, 17],
  ['base64', b64Long, SIZE - 8],
  ['base64', b64Steps, 0],
  ['base64', b64Steps, SIZE - 24],
  ['base64', b64Steps, SIZE - 23],
  ['base64', b64Steps, SIZE - 12],
  ['base64', '\n' + b64Steps, SIZE - 25],
  ['base64', 'Zm9vYg==Zm9vYmFy', 0],
  ['base64', 'Zm9v\nYmFy\nYmF6\n', 2],
  ['base64', 'Zm9vYmF', 0],
  ['base64', 'Zm9vYm', 0],
  ['base64', '-_-_-_-_', 0],
  ['base64', twoByte + b64Long, 0],
  ['base64', twoByte + foobar, SIZE - 4],
  ['hex', 'a1b2c3d4e5f60718293a4b5c', 0],
  ['hex', 'a1b2c3d4e5f60718293a4b5c', SIZE - 5],
  ['hex', 'a1b2zz', 0],
  ['utf8', 'abcdefghijklmnopqrstuvwxyz', 0],
  ['utf8', 'abcdefghijklmnopqrstuvwxyz', SIZE - 9],
  ['utf8', 'a\u20ac\u20ac\u20ac', 0, 6],
  ['utf8', '\u00e9'.repeat(30), SIZE - 7],
  ['utf8', '\u20ac'.repeat(20), SIZE - 8],
  ['utf8', '\ud83d\ude00'.repeat(10), SIZE - 7],
  ['utf8', 'a\ud800b'.repeat(10), SIZE - 11],
  ['utf8', rope('abcdefghij'.repeat(3), '\u20ac\u20ac'), SIZE - 32],
  ['utf8', rope('abcdefghij'.repeat(3), 'xyz'), SIZE - 20],
  ['utf8', rope('abcdefghij'.repeat(3), 'xyz'), 3, 31],
  ['utf8', rope('abcdefghij'.repeat(3), '\u00e9'), SIZE - 31],
  ['utf8', rope('\u00e9'.repeat(12), 'xyz'), SIZE - 5],
  ['utf8', rope('\u20ac'.repeat(8), '\u20ac'), SIZE - 10],
  ['ascii', 'abcdefghijklmnopqrstuvwxyz', SIZE - 9],
  ['ascii', '\u00e9\u20acabcdefghijklmnop', SIZE - 9],
  ['ascii', rope('abcdefghij'.repeat(3), '\u00e9'), SIZE - 31],
  ['binary', '\u00ff\u00e9abcdefghijklmnopqrstuvwxyz', SIZE - 9],
  ['binary', rope('\u00e9'.repeat(20), 'a'), SIZE - 13],
  ['ucs2', 'abcdefghij', 0],
  ['ucs2', 'abcdefghij', SIZE - 7],
  ['ucs2', '\u20ac'.repeat(10), SIZE - 5],
  ['ucs2', rope('abcdefgh', '\u20ac'), SIZE - 9],
];

cases.forEach(function(c) {
  var enc = c[0], string = c[1], offset = c[2], length = c[3];
  var name = JSON.stringify(c);
  var buf = new Buffer(SIZE);
  buf.fill(FILL);
  var n = length === undefined ? buf.write(string, offset, enc)
                               : buf.write(string, offset, length, enc);
  var room = length === undefined ? SIZE - offset : length;
  common.ok(n >= 0 && n <= room, name + ': wrote ' + n + ' of ' + room);
  var whole = new Buffer(string, enc);
  common.equal(buf.slice(offset, offset + n).toString('hex'), whole.slice(0, n).toString('hex'),
               name + ' written bytes');
  for (var i = 0; i < SIZE; i++) {
    if (i < offset || i >= offset + n)
      common.equal(buf[i], FILL, name + ': byte ' + i + ' outside the ' + n + ' written');
  }
  // As much as fits is written (whole characters for UTF-8 and UCS-2).
  if (enc === 'base64' || enc === 'binary' || enc === 'ascii' ||
      (enc === 'utf8' && /^[\x00-\x7f]*$/.test(string)))
    common.equal(n, Math.min(room, whole.length), name + ' count');
});

// The report from the field: the 16-byte case, exactly.
var b = new Buffer(16);
b.fill(FILL);
common.equal(b.write(foobar, 'base64'), 6);
common.equal(b.toString('hex'), '666f6f626172' + 'ee'.repeat(10));
