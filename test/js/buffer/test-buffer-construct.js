// Buffer construction in every form, and the pool.
var common = require('../../common');

function hex(b) { return b.toString('hex'); }

var cases = [
  [function() { return new Buffer('h\u00e9\u20ac\ud83d\ude00'); }, '68c3a9e282acf09f9880'],
  [function() { return new Buffer('aGk=', 'base64'); }, '6869'],
  [function() { return new Buffer('abc', ''); }, '616263'],
  [function() { return new Buffer('ABC', 'UTF8'); }, '414243'],
  [function() { return new Buffer([1, 2, 255, 256, -1]); }, '0102ff00ff'],
  [function() { return new Buffer({ type: 'Buffer', data: [7, 8] }); }, '0708'],
  [function() { return new Buffer({ length: 2, 0: 9, 1: 10 }); }, '090a'],
  [function() { return new Buffer(new Buffer('xy')); }, '7879'],
  [function() { return Buffer('z'); }, '7a'],
];
cases.forEach(function(c) {
  var b = c[0]();
  common.ok(b instanceof Buffer && b instanceof Uint8Array, c[0].toString());
  common.equal(hex(b), c[1], c[0].toString());
});

common.equal(new Buffer(-5).length, 0);
common.equal(new Buffer(NaN).length, 0);
common.throws(function() { new Buffer(true); }, 'must start with number, buffer, array or string',
              TypeError);
common.throws(function() { new Buffer(0x40000000); },
              'Attempt to allocate Buffer larger than maximum size: 0x3fffffff bytes', RangeError);
common.throws(function() { new Buffer('x', 'nope'); }, 'Unknown encoding: nope', TypeError);

// Small buffers share the pool, 8-byte aligned; larger ones own their block.
var a = new Buffer(1), b = new Buffer(1);
common.ok(a.parent !== undefined && a.parent === b.parent);
common.equal(b.byteOffset - a.byteOffset, 8);
common.ok(new Buffer(4096).parent !== undefined);
common.equal(new Buffer(4097).parent, undefined);
common.equal(new Buffer(0).parent, undefined);

// A decoded string takes exactly the bytes written; the next buffer follows it.
var d = new Buffer('aGVsbG8=', 'base64');
var next = new Buffer(1);
common.equal(d.length, 5);
common.equal(d.toString(), 'hello');
common.equal(next.byteOffset, d.byteOffset + 8);

var slow = new (require('buffer').SlowBuffer)(10);
common.ok(slow instanceof Buffer);
common.equal(slow.length, 10);
common.equal(slow.parent, undefined);
