// A buffer of the largest allowed size, whose offsets lie near 2^30, and the size checks that
// must come before a length times an element size can wrap a 32-bit size_t.
var common = require('../../common');
var smalloc = require('smalloc');
var binding = process.binding('smalloc');
var Types = smalloc.Types;
var max = smalloc.kMaxLength;

// Only the last bytes are touched: this costs address space, not memory.
var b = new Buffer(max);
common.equal(b.length, max);
common.equal(b[max], undefined);

b.writeUInt32LE(0xdeadbeef, max - 4);
common.equal(b.readUInt32LE(max - 4), 0xdeadbeef);
common.equal(b[max - 1], 0xde);
common.throws(function() { b.readUInt32LE(max - 3); }, 'index out of range', RangeError);
common.equal(b.slice(max - 4).toString('hex'), 'efbeadde');

// Native string writes and reads at the end, in each kind of encoding.
var writes = [
  ['xyz', 'ascii', '78797a'],
  ['\u20ac', 'utf8', 'e282ac'],
  ['0a0b', 'hex', '0a0b'],
  ['AQID', 'base64', '010203'],
  ['\u0102', 'ucs2', '0201'],
];
writes.forEach(function(w) {
  var n = w[2].length / 2;
  common.equal(b.write(w[0] + w[0], max - n, w[1]), n, w[1]);
  common.equal(b.toString('hex', max - n), w[2], w[1]);
  common.equal(b.toString(w[1], max - n, max + 10), w[0], w[1]);
});

b.fill(0x61, max - 2);
common.equal(b.toString('ascii', max - 3), '\u0001aa');
var small = new Buffer(4);
small.fill(0);
common.equal(b.copy(small, 1, max - 2), 2);
common.equal(small.toString('hex'), '00616100');
common.equal(small.copy(b, max - 1), 1);
common.equal(b[max - 1], 0);

// Element counts whose byte sizes are 2^32 or just above it: a 32-bit product would be small.
[[0x20000000, Types.Double], [0x20000001, Types.Double], [0x40000000, Types.Float],
 [0x40000000, Types.Uint32], [0x80000000, Types.Int16], [0x80000001, Types.Uint16]
].forEach(function(c) {
  common.throws(function() { binding.alloc({}, c[0], c[1]); }, 'n > kMaxLength', RangeError);
  common.throws(function() { smalloc.alloc(c[0], c[1]); }, 'n > kMaxLength', RangeError);
});
