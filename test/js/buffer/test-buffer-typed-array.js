// The typed-array face of buffers: set, subarray and ranged compare, which older forms shadowed.
var common = require('../../common');

// set with an array or typed array copies at the offset; set (offset, value) stores one byte.
[[[1, 2], 1, '00010200'],
 [new Uint8Array([9, 8, 7]), undefined, '09080700'],
 [new Buffer([5]), 3, '00000005'],
 [{ length: 2, 0: 3, 1: 4 }, 2, '00000304'],
].forEach(function(c) {
  var b = new Buffer(4);
  b.fill(0);
  common.equal(b.set(c[0], c[1]), undefined);
  common.equal(b.toString('hex'), c[2], JSON.stringify(c[0]) + ' at ' + c[1]);
});
common.throws(function() { new Buffer(2).set([1, 2, 3]); }, /./, RangeError);
var old = new Buffer(2);
old.fill(0);
old.set(1, 0xab);
common.equal(old.toString('hex'), '00ab');

// subarray is a Buffer over the same memory, with typed-array bounds.
var whole = new Buffer('abcdef');
[[1, 3, 'bc'], [-2, undefined, 'ef'], [4, 2, ''], [undefined, undefined, 'abcdef'],
 [0, 100, 'abcdef'], [-100, -4, 'ab']].forEach(function(c) {
  var part = whole.subarray(c[0], c[1]);
  common.ok(Buffer.isBuffer(part), 'subarray gives a Buffer');
  common.equal(part.toString(), c[2], 'subarray(' + c[0] + ', ' + c[1] + ')');
});
var shared = whole.subarray(2, 4);
shared[0] = 0x43;  // 'C'
common.equal(whole.toString(), 'abCdef');
common.equal(shared.readUInt16BE(0), 0x4364);
common.ok(shared.parent !== undefined, 'a subarray has the owner of its memory as parent');

// compare honours both ranges.
var a = new Buffer([1, 2, 3, 4, 5]);
var t = new Buffer([9, 2, 3, 9]);
[[[t], -1],
 [[t, 1, 3, 1, 3], 0],
 [[t, 1, 3, 1, 4], 1],
 [[t, 1, 4, 1, 3], -1],
 [[t, 0, 1, 4, 5], -1],
 [[t, 2, 2, 3, 3], 0],
 [[t, 2, 2, 0, 1], 1],
 [[t, 0, 1, 3, 3], -1],
].forEach(function(c) {
  common.equal(a.compare.apply(a, c[0]), c[1], 'compare' + JSON.stringify(c[0].slice(1)));
});
common.throws(function() { a.compare(t, 0, 5); }, 'out of range index', RangeError);
common.throws(function() { a.compare(t, 0, 1, 0, 6); }, 'out of range index', RangeError);
common.throws(function() { a.compare(t, -1); }, 'out of range index', RangeError);
common.throws(function() { a.compare('x'); }, 'Argument must be a Buffer', TypeError);
common.ok(a.equals(new Uint8Array([1, 2, 3, 4, 5])), 'equals takes a Uint8Array');
