// The read and write families against hand-computed bytes, with their range checks.
var common = require('../../common');

// [method, value, extra arguments after the offset, bytes]
var writes = [
  ['writeUInt8', 0xfe, [], 'fe'],
  ['writeInt8', -2, [], 'fe'],
  ['writeUInt16LE', 0x1234, [], '3412'],
  ['writeUInt16BE', 0x1234, [], '1234'],
  ['writeInt16LE', -2, [], 'feff'],
  ['writeInt16BE', -0x8000, [], '8000'],
  ['writeUInt32LE', 0xdeadbeef, [], 'efbeadde'],
  ['writeUInt32BE', 0xdeadbeef, [], 'deadbeef'],
  ['writeInt32LE', -2, [], 'feffffff'],
  ['writeInt32BE', -0x80000000, [], '80000000'],
  ['writeUIntLE', 0x123456, [3], '563412'],
  ['writeUIntBE', 0x123456789abc, [6], '123456789abc'],
  ['writeUIntLE', 0xffffffffffff, [6], 'ffffffffffff'],
  ['writeIntLE', -256, [2], '00ff'],
  ['writeIntBE', -0x123456789abc, [6], 'edcba9876544'],
  ['writeIntLE', -1, [5], 'ffffffffff'],
  ['writeIntBE', 0x7fffff, [3], '7fffff'],
];
writes.forEach(function(c) {
  var size = c[3].length / 2;
  var b = new Buffer(size + 2);
  b.fill(0xaa);
  var end = b[c[0]].apply(b, [c[1], 1].concat(c[2]));
  common.equal(end, 1 + size, c[0] + ' result');
  common.equal(b.toString('hex'), 'aa' + c[3] + 'aa', JSON.stringify(c));
});

// [method, bytes, extra arguments, value]
var reads = [
  ['readUInt8', 'ff', [], 255],
  ['readInt8', 'ff', [], -1],
  ['readInt8', '7f', [], 127],
  ['readUInt16LE', 'fffe', [], 0xfeff],
  ['readUInt16BE', 'fffe', [], 0xfffe],
  ['readInt16LE', '0080', [], -0x8000],
  ['readInt16BE', 'fffe', [], -2],
  ['readUInt32LE', 'ffffffff', [], 4294967295],
  ['readUInt32BE', '80000001', [], 0x80000001],
  ['readInt32LE', 'ffffffff', [], -1],
  ['readInt32BE', '80000000', [], -0x80000000],
  ['readUIntLE', '563412', [3], 0x123456],
  ['readUIntBE', '123456789abc', [6], 0x123456789abc],
  ['readIntLE', '00ff', [2], -256],
  ['readIntBE', 'ffffffffffff', [6], -1],
  ['readIntBE', '7fffff', [3], 0x7fffff],
  ['readIntLE', '000080', [3], -0x800000],
  ['readFloatBE', '3fc00000', [], 1.5],
  ['readDoubleLE', '000000000000f0bf', [], -1],
];
reads.forEach(function(c) {
  var b = new Buffer('aa' + c[1], 'hex');
  common.equal(b[c[0]].apply(b, [1].concat(c[2])), c[3], JSON.stringify(c));
});

// Values outside the type's range.
[['writeUInt8', 256], ['writeUInt8', -1], ['writeInt8', 128], ['writeInt8', -129],
 ['writeUInt16LE', 0x10000], ['writeInt16BE', 0x8000], ['writeUInt32BE', 0x100000000],
 ['writeInt32LE', -0x80000001], ['writeUIntLE', 256, 1], ['writeUIntBE', 0x10000, 2],
 ['writeIntLE', 128, 1], ['writeIntBE', -0x8001, 2]
].forEach(function(c) {
  var b = new Buffer(8);
  common.throws(function() { b[c[0]](c[1], 0, c[2]); }, 'value is out of bounds', TypeError);
});

// Offsets past the end.
var four = new Buffer(4);
['readUInt32LE', 'readInt16BE', 'readFloatLE', 'readDoubleBE'].forEach(function(m) {
  common.throws(function() { four[m](3); }, 'index out of range', RangeError);
});
common.throws(function() { four.readUIntLE(2, 3); }, 'index out of range', RangeError);
common.throws(function() { four.writeUInt16LE(1, 3); }, 'index out of range', RangeError);
common.throws(function() { four.writeIntBE(1, 2, 3); }, 'index out of range', RangeError);
common.throws(function() { four.writeFloatBE(1, 1); }, 'index out of range', RangeError);
common.throws(function() { four.readUInt8(-1); }, 'index out of range', RangeError);

// Receivers that are not buffers.
['writeUInt8', 'writeInt32LE', 'writeFloatLE', 'writeDoubleBE'].forEach(function(m) {
  common.throws(function() { Buffer.prototype[m].call({ length: 8 }, 1, 0); },
                'buffer must be a Buffer instance', TypeError);
});

// Without the checks, integer writes past the end are dropped and reads give NaN.
four.fill(0);
common.equal(four.writeUInt32LE(0x01020304, 2, true), 6);
common.equal(four.toString('hex'), '00000403');
common.ok(isNaN(four.readUInt32LE(2, true)));
