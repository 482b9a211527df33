// The native methods: argument checks, bounds, copy, compare, fill, floating point.
var common = require('../../common');

var ten = new Buffer('0123456789');

// Slices.
common.equal(ten.utf8Slice(5, 2), '');
common.equal(ten.utf8Slice(), '0123456789');
common.equal(ten.hexSlice(8), '3839');
common.throws(function() { ten.utf8Slice(0, 11); }, 'out of range index', RangeError);
common.throws(function() { ten.utf8Slice(-1); }, 'out of range index', RangeError);
common.throws(function() { ten.asciiSlice(11, 11); }, 'out of range index', RangeError);
common.throws(function() { Buffer.prototype.utf8Slice.call({}); }, /Buffer/, TypeError);
common.throws(function() { Buffer.prototype.utf8Slice.call([1, 2]); }, /Buffer/, TypeError);

// Writes.
var w = new Buffer(10);
common.equal(w.utf8Write('x', 10), 0);
common.equal(w.utf8Write('x', 11, 0), 0);
common.throws(function() { w.utf8Write('x', 11); }, 'Offset is out of bounds', RangeError);
common.throws(function() { w.utf8Write('x', -1); }, 'out of range index', RangeError);
common.throws(function() { w.utf8Write('x', 0, -1); }, 'out of range index', RangeError);
common.throws(function() { w.utf8Write(5); }, 'Argument must be a string', TypeError);
common.throws(function() { w.hexWrite('abc'); }, 'Invalid hex string', TypeError);
common.equal(w.hexWrite('zz'), 0);
common.equal(w.hexWrite('aBcDzz'), 2);
common.equal(w.toString('hex', 0, 2), 'abcd');
common.equal(w.asciiWrite('hello', 8), 2);
common.equal(w.toString('ascii', 8), 'he');
common.equal(w.base64Write('aGVs bG8=\n', 0), 5);
common.equal(w.toString('ascii', 0, 5), 'hello');
common.equal(w.ucs2Write('abc', 9), 0);  // one byte left: no whole unit fits
common.equal(w.ucs2Write('abc', 7), 2);
common.equal(w.toString('hex', 7, 10), '610065');

// Copy, including overlapping ranges in one buffer.
var target = new Buffer(6);
target.fill(0);
common.throws(function() { ten.copy({}); }, 'first arg should be a Buffer', TypeError);
common.throws(function() { ten.copy(target, -1); }, 'out of range index', RangeError);
common.throws(function() { ten.copy(target, 0, -1); }, 'out of range index', RangeError);
common.throws(function() { ten.copy(target, 0, 11, 12); }, 'out of range index', RangeError);
common.equal(ten.copy(target, 6), 0);
common.equal(ten.copy(target, 0, 5, 5), 0);
common.equal(ten.copy(target, 0, 7, 100), 3);
common.equal(target.toString('ascii', 0, 3), '789');
common.equal(ten.copy(target, 4), 2);
common.equal(target.toString('ascii', 4), '01');
var overlap = new Buffer('012345');
common.equal(overlap.copy(overlap, 2, 0, 4), 4);
common.equal(overlap.toString(), '010123');
overlap = new Buffer('012345');
common.equal(overlap.copy(overlap, 0, 2), 4);
common.equal(overlap.toString(), '234545');

// byteLength and compare (the native encoding names are case-insensitive).
common.equal(Buffer.byteLength('\u20ac', 'UCS2'), 2);
common.equal(Buffer.byteLength('\u20ac', 'Base64'), 0);
common.equal(Buffer.byteLength('\u20ac'), 3);
[[[1, 2], [1, 2, 3], -1], [[1, 2, 3], [1, 2], 1], [[1, 2], [1, 2], 0], [[2], [1, 9], 1],
 [[1, 0x80], [1, 0x7f], 1], [[], [], 0], [[], [0], -1]
].forEach(function(c) {
  common.equal(Buffer.compare(new Buffer(c[0]), new Buffer(c[1])), c[2], JSON.stringify(c));
});
common.throws(function() { Buffer.compare(ten, {}); }, 'Arguments must be Buffers', TypeError);

// Fill.
var f = new Buffer(5);
common.equal(f.fill('ab'), f);
common.equal(f.toString(), 'ababa');
f.fill(257, 1, 3);
common.equal(f.toString('hex'), '6101016261');
f.fill('', 0, 5);
common.equal(f.toString('hex'), '6101016261');
f.fill('\u20ac');
common.equal(f.toString('hex'), 'e282ace282');
f.fill('\u00e9', 4);
common.equal(f.toString('hex'), 'e282ace2e9');
f.fill(0, 3, 2);
common.equal(f.toString('hex'), 'e282ace2e9');
common.throws(function() { f.fill(1, 0, 6); }, 'out of range index', RangeError);
common.throws(function() { f.fill(1, -1); }, 'out of range index', RangeError);

// Floating point in both byte orders.
var fp = new Buffer(8);
[['writeFloatLE', 1.5, '0000c03f'], ['writeFloatBE', 1.5, '3fc00000'],
 ['writeFloatLE', -0, '00000080'], ['writeFloatBE', Infinity, '7f800000'],
 ['writeDoubleLE', 1.5, '000000000000f83f'], ['writeDoubleBE', 1.5, '3ff8000000000000'],
 ['writeDoubleBE', -2, 'c000000000000000']
].forEach(function(c) {
  fp.fill(0);
  var size = /Float/.test(c[0]) ? 4 : 8;
  common.equal(fp[c[0]](c[1], 0), size, c[0]);
  common.equal(fp.toString('hex', 0, size), c[2], c[0] + ' ' + c[1]);
  common.equal(fp[c[0].replace('write', 'read')](0), c[1], c[0] + ' read back');
});
common.equal(fp.writeFloatLE(0.1, 4), 8);
common.equal(fp.readFloatLE(4), Math.fround(0.1));
common.ok(isNaN(new Buffer('ffffffffffffffff', 'hex').readDoubleLE(0)));
// Offsets past the end never touch memory beyond the block, even without the checks.
common.throws(function() { fp.readDoubleLE(1, true); }, 'index out of range', RangeError);
common.throws(function() { fp.readFloatBE(0xffffffff, true); }, 'index out of range', RangeError);
common.throws(function() { fp.writeFloatLE(1, 5, true); }, 'index out of range', RangeError);
common.throws(function() { fp.readDoubleBE(4, true); }, 'index out of range', RangeError);
common.throws(function() { fp.writeDoubleBE(1, 4, true); }, 'index out of range', RangeError);

// Memory released by smalloc.dispose is gone for every view: nothing reads it.
var smalloc = require('smalloc');
var block = smalloc.alloc(16);
var view = process.binding('smalloc').sliceOnto(block, Object.create(Buffer.prototype), 0, 16);
view.fill(7);
smalloc.dispose(block);
common.equal(view.length, 0);
common.equal(view.toString('hex'), '');
common.equal(view.utf8Write('abc'), 0);
