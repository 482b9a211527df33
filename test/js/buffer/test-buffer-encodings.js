// Exact bytes for every encoding in both directions.
var common = require('../../common');

function fromHex(h) { return new Buffer(h.replace(/ /g, ''), 'hex'); }

// [string, encoding, bytes written by new Buffer(string, encoding)]
var writes = [
  ['a', 'utf8', '61'],
  ['\u00e9', 'utf8', 'c3a9'],
  ['\u07ff\u0800', 'utf8', 'dfbf e0a080'],
  ['\u20ac', 'utf8', 'e282ac'],
  ['\uffff', 'utf8', 'efbfbf'],
  ['\ud83d\ude00', 'utf8', 'f09f9880'],
  ['\udbff\udfff', 'utf8', 'f48fbfbf'],
  ['a\ud800b', 'utf8', '61 efbfbd 62'],
  ['\udc00', 'utf8', 'efbfbd'],
  ['\ude00\ud83d', 'utf8', 'efbfbd efbfbd'],
  ['\u0000', 'utf-8', '00'],
  ['\u00e9\u20ac', 'ascii', 'e9 ac'],
  ['\u00ff\u20ac', 'binary', 'ff ac'],
  ['a\u20ac', 'ucs2', '6100 ac20'],
  ['\ud83d\ude00', 'utf16le', '3dd8 00de'],
  ['\u00e9', 'utf-16le', 'e900'],
  ['0aFf', 'hex', '0aff'],
  ['abCDzz', 'hex', 'abcd'],
  ['zz12', 'hex', ''],
  ['aGVsbG8=', 'base64', '68656c6c6f'],
  ['aGVsbG8', 'base64', '68656c6c6f'],
  ['aGVs bG8=\n', 'base64', '68656c6c6f'],
  ['aGVs\r\nbG8=', 'base64', '68656c6c6f'],
  ['+/8=', 'base64', 'fbff'],
  ['-_8', 'base64', 'fbff'],
  ['!!aGk=!!', 'base64', '6869'],
  ['QQ', 'base64', '41'],
  ['QUI', 'base64', '4142'],
  ['Q', 'base64', ''],
  ['=', 'base64', ''],
  ['', 'base64', ''],
  ['\u4e00aGk=', 'base64', '6869'],
];
// Joined at run time: the engine keeps such a string as its pieces.
writes.push(['abcdefghij'.repeat(3) + 'xyz', 'utf8', '6162636465666768696a'.repeat(3) + '78797a'],
            ['abcdefghij'.repeat(3) + '\u00e9', 'utf8', '6162636465666768696a'.repeat(3) + 'c3a9']);
writes.forEach(function(c) {
  var b = new Buffer(c[0], c[1]);
  common.equal(b.toString('hex'), c[2].replace(/ /g, ''), JSON.stringify(c));
});

// [bytes, encoding, string from toString(encoding)]
var reads = [
  ['f09f9880', 'utf8', '\ud83d\ude00'],
  ['c3a9', 'utf8', '\u00e9'],
  ['61 ff 62', 'utf8', 'a\ufffdb'],
  ['e282', 'utf8', '\ufffd'],
  ['e282 63', 'utf8', '\ufffdc'],
  ['eda080', 'utf8', '\ufffd\ufffd\ufffd'],
  ['c0af', 'utf8', '\ufffd\ufffd'],
  ['e08080', 'utf8', '\ufffd\ufffd\ufffd'],
  ['f4908080', 'utf8', '\ufffd\ufffd\ufffd\ufffd'],
  ['f09f98', 'utf8', '\ufffd'],
  ['f09f98 41', 'utf8', '\ufffdA'],
  ['80', 'utf8', '\ufffd'],
  ['c3', 'utf8', '\ufffd'],
  ['e9', 'ascii', 'i'],
  ['ff41', 'ascii', '\u007fA'],
  ['ff00e9', 'binary', '\u00ff\u0000\u00e9'],
  ['610062', 'ucs2', 'a'],
  ['3dd8', 'ucs2', '\ud83d'],
  ['3dd800de', 'utf16le', '\ud83d\ude00'],
  ['00ff10', 'hex', '00ff10'],
  ['66', 'base64', 'Zg=='],
  ['666f', 'base64', 'Zm8='],
  ['666f6f', 'base64', 'Zm9v'],
  ['666f6f62', 'base64', 'Zm9vYg=='],
  ['666f6f6261', 'base64', 'Zm9vYmE='],
  ['666f6f626172', 'base64', 'Zm9vYmFy'],
  ['fbff', 'base64', '+/8='],
  ['', 'utf8', ''],
];
reads.forEach(function(c) {
  common.equal(fromHex(c[0]).toString(c[1]), c[2], JSON.stringify(c));
});

// Long results take other paths (copy-and-check, decoding, one-byte storage, external
// strings); they must give the same text.
function repeatBytes(hex, times) {
  var unit = fromHex(hex), out = new Buffer(unit.length * times);
  for (var i = 0; i < times; i++) unit.copy(out, i * unit.length);
  return out;
}
var longCases = [
  ['61', 300, 'utf8', 'a'],
  ['c3a9', 300, 'utf8', '\u00e9'],
  ['61e282ac', 300, 'utf8', 'a\u20ac'],
  ['61 ff', 300, 'utf8', 'a\ufffd'],
  ['6100ac20', 600000, 'ucs2', 'a\u20ac'],
  ['61006200', 600000, 'ucs2', 'ab'],
  ['e9', 2000000, 'binary', '\u00e9'],
  ['e9', 200, 'ascii', 'i'],
];
longCases.forEach(function(c) {
  var text = repeatBytes(c[0], c[1]).toString(c[2]);
  common.ok(text === c[3].repeat(c[1]), JSON.stringify(c));
});

// Round trips through every encoding of bytes 0..255 and of long input.
var all = new Buffer(256);
for (var i = 0; i < 256; i++) all[i] = i;
var big = new Buffer(3 * 1024 * 1024 + 1);
for (var j = 0; j < big.length; j++) big[j] = (j * 7 + (j >> 8)) & 255;
[all, big].forEach(function(bytes) {
  ['hex', 'base64', 'binary', 'ucs2'].forEach(function(enc) {
    var back = new Buffer(bytes.toString(enc), enc);
    var expected = enc === 'ucs2' ? bytes.length & ~1 : bytes.length;
    common.equal(back.length, expected, enc);
    common.ok(back.equals(bytes.slice(0, expected)), enc + ' round trip of ' + bytes.length);
  });
});
common.equal(all.toString('base64').length, 344);
common.equal(big.toString('hex').slice(-4), big.slice(-2).toString('hex'));

// Partial writes: a character that does not fit is not written.
var text = 'a\u20ac\ud83d\ude00';  // 1 + 3 + 4 bytes
var expectWritten = [0, 1, 1, 1, 4, 4, 4, 4, 8];
for (var len = 0; len <= 8; len++) {
  var into = new Buffer(8);
  into.fill(0);
  common.equal(into.write(text, 0, len), expectWritten[len], 'utf8 length ' + len);
  common.equal(new Buffer(len).write(text), expectWritten[len], 'utf8 buffer of ' + len);
}
[[0, 0], [1, 0], [2, 2], [3, 2], [4, 4]].forEach(function(c) {
  common.equal(new Buffer(c[0]).write('abc', 'ucs2'), c[1], 'ucs2 into ' + c[0]);
});
[[1, 1], [2, 2], [3, 3], [4, 4], [6, 5]].forEach(function(c) {
  common.equal(new Buffer(c[0]).write('aGVsbG8=', 'base64'), c[1], 'base64 into ' + c[0]);
});
common.equal(new Buffer(2).write('abcdef', 'hex'), 2);

// Sizes agree with what is written.
[['\ud83d\ude00\u20ac', 'utf8', 7], ['\ud800', 'utf8', 3], ['abc', 'ucs2', 6],
 ['abcd', 'hex', 2], ['abc', 'hex', 1], ['aGk=', 'base64', 2], ['aGk', 'base64', 2],
 ['aGVsbG8==', 'base64', 5], ['=', 'base64', 0], ['abc', 'nonsense', 3],
 ['\u00e9', 'binary', 1], ['\u00e9', 'BINARY', 1]
].forEach(function(c) {
  common.equal(Buffer.byteLength(c[0], c[1]), c[2], JSON.stringify(c));
});
