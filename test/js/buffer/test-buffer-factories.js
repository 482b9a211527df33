// Buffer.from / alloc / allocUnsafe, the newer encoding names, searching and 64-bit access.
var common = require('../../common');

function hex(b) { return b.toString('hex'); }

// Buffer.from over every kind of source.
var ab = new Uint8Array([1, 2, 3, 4, 5]).buffer;
[[['abc'], '616263'],
 [['\u00e9'], 'c3a9'],
 [['\u00e9', 'latin1'], 'e9'],
 [['\u00e9', 'binary'], 'e9'],
 [['6869', 'hex'], '6869'],
 [['aGk=', 'base64'], '6869'],
 [['-_8', 'base64url'], 'fbff'],
 [['hi', 'utf16le'], '68006900'],
 [['abc', ''], '616263'],
 [[[1, 256, -1, 'x']], '0100ff00'],
 [[new Uint16Array([0x1234, 0x56])], '3456'],
 [[new Buffer('xy')], '7879'],
 [[ab], '0102030405'],
 [[ab, 1], '02030405'],
 [[ab, 1, 2], '0203'],
 [[ab, 5], ''],
 [[{ type: 'Buffer', data: [7, 8] }], '0708'],
 [[{ length: 2, 0: 9, 1: 10 }], '090a'],
 [[new String('ok')], '6f6b'],
].forEach(function(c) {
  var b = Buffer.from.apply(Buffer, c[0]);
  common.ok(Buffer.isBuffer(b), 'a Buffer from ' + JSON.stringify(c[0]));
  common.equal(hex(b), c[1], 'Buffer.from' + JSON.stringify(c[0]));
});

// An ArrayBuffer is shared; everything else is copied.
var shared = Buffer.from(ab, 1, 2);
shared[0] = 99;
common.equal(new Uint8Array(ab)[1], 99);
var src = new Buffer([1]);
var copy = Buffer.from(src);
copy[0] = 2;
common.equal(src[0], 1);

[[function() { Buffer.from(5); }, /must not be of type number/, TypeError],
 [function() { Buffer.from(null); }, /first argument must be/, TypeError],
 [function() { Buffer.from('x', 'nope'); }, 'Unknown encoding: nope', TypeError],
 [function() { Buffer.from(ab, 6); }, '"offset" is outside of buffer bounds', RangeError],
 [function() { Buffer.from(ab, 2, 4); }, '"length" is outside of buffer bounds', RangeError],
 [function() { Buffer.alloc('5'); }, /"size" argument must be of type number/, TypeError],
 [function() { Buffer.alloc(-1); }, /"size" is out of range/, RangeError],
 [function() { Buffer.allocUnsafe(0x40000000); }, /"size" is out of range/, RangeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2]); });

// alloc is zero-filled, or filled as asked; the unsafe forms only have the right length.
[[[4], '00000000'],
 [[4, 1], '01010101'],
 [[5, 'ab'], '6162616261'],
 [[5, 'YWI=', 'base64'], '6162616261'],
 [[3, 'e9', 'hex'], 'e9e9e9'],
 [[3, new Buffer([1, 2])], '010201'],
 [[0], ''],
].forEach(function(c) {
  common.equal(hex(Buffer.alloc.apply(Buffer, c[0])), c[1], 'alloc' + JSON.stringify(c[0]));
});
// Fills of no bytes leave zeros, never what the memory held before.
for (var i = 0; i < 20; i++) {
  var dirty = Buffer.allocUnsafeSlow(5000);
  dirty.fill(0xff);
  dirty = null;
  [[5000], [5000, ''], [5000, new Buffer(0)], [5000, '', 'hex']].forEach(function(args) {
    common.equal(Buffer.alloc.apply(Buffer, args).indexOf(0xff), -1,
                 'alloc' + JSON.stringify(args) + ' is zeroed');
  });
}
common.equal(Buffer.allocUnsafe(10).length, 10);
common.equal(Buffer.allocUnsafe(10).parent !== undefined, true, 'small unsafe ones are pooled');
common.equal(Buffer.allocUnsafeSlow(10).parent, undefined);

// Encodings by their newer names, both ways.
common.ok(Buffer.isEncoding('latin1') && Buffer.isEncoding('base64url'), 'names known');
var bytes = Buffer.from([0xfb, 0xff, 0xe9]);
common.equal(bytes.toString('base64url'), '-__p');
common.equal(bytes.toString('latin1'), '\u00fb\u00ff\u00e9');
common.equal(Buffer.byteLength('\u00e9\u00e9', 'latin1'), 2);
common.equal(Buffer.byteLength('-__p', 'base64url'), 3);
common.equal(Buffer.byteLength(bytes), 3);
var w = Buffer.alloc(4);
common.equal(w.write('-__p', 'base64url'), 3);
common.equal(w.write('\u00ff', 3, 'latin1'), 1);
common.equal(hex(w), 'fbffe9ff');

// indexOf / lastIndexOf / includes with bytes, strings and buffers.
var hay = Buffer.from('abcabc\u00e9');
[['indexOf', ['b'], 1], ['indexOf', ['b', 2], 4], ['indexOf', ['b', -4], 4],
 ['indexOf', [0x63], 2], ['indexOf', [0x163], 2], ['indexOf', ['cab'], 2],
 ['indexOf', ['\u00e9'], 6], ['indexOf', ['e9', 'hex'], -1], ['indexOf', ['c3a9', 'hex'], 6],
 ['indexOf', [Buffer.from('ca')], 2], ['indexOf', ['abcd'], -1], ['indexOf', [''], 0],
 ['indexOf', ['', 3], 3], ['indexOf', ['', 99], 8], ['indexOf', ['c', 99], -1],
 ['lastIndexOf', ['b'], 4], ['lastIndexOf', ['b', 3], 1], ['lastIndexOf', ['abc'], 3],
 ['lastIndexOf', [0x61, -6], 0], ['lastIndexOf', ['x'], -1], ['lastIndexOf', ['a', -99], -1],
 ['includes', ['bca'], true], ['includes', ['bca', 3], false],
].forEach(function(c) {
  common.equal(hay[c[0]].apply(hay, c[1]), c[2], c[0] + JSON.stringify(c[1]));
});
common.throws(function() { hay.indexOf({}); }, /"value" argument/, TypeError);

// 64-bit integers.
var big = Buffer.from('0102030405060708ffffffffffffffff', 'hex');
common.equal(big.readBigUInt64BE(0), 0x0102030405060708n);
common.equal(big.readBigUInt64LE(0), 0x0807060504030201n);
common.equal(big.readBigUInt64LE(8), 0xffffffffffffffffn);
common.equal(big.readBigInt64LE(8), -1n);
common.equal(big.readBigUint64BE(), 0x0102030405060708n);
common.throws(function() { big.readBigInt64LE(9); }, 'index out of range', RangeError);
var out = Buffer.alloc(8);
common.equal(out.writeBigInt64BE(-2n), 8);
common.equal(hex(out), 'fffffffffffffffe');
out.writeBigUInt64LE(0x1122334455667788n, 0);
common.equal(hex(out), '8877665544332211');
common.throws(function() { out.writeBigInt64LE(1n << 63n); }, 'value is out of bounds', RangeError);
common.throws(function() { out.writeBigUInt64LE(-1n); }, 'value is out of bounds', RangeError);
common.throws(function() { out.writeBigUInt64LE(1); }, /must be of type bigint/, TypeError);
common.equal(Buffer.from([1, 2]).readUint16BE(0), 0x102);

// toJSON round-trips through the constructor and Buffer.from.
var json = JSON.parse(JSON.stringify(Buffer.from('hi')));
common.deepEqual(json, { type: 'Buffer', data: [104, 105] });
common.equal(Buffer.from(json).toString(), 'hi');
