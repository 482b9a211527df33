// Random bytes and what is built on them: sizes, both forms, fills into typed arrays,
// UUIDs, integers in a range and the constant-time comparison.
var common = require('../../common');
var crypto = require('crypto');

[crypto.randomBytes, crypto.pseudoRandomBytes].forEach(function(fn) {
  [0, 1, 16, 70000].forEach(function(size) {
    var b = fn(size);
    common.ok(Buffer.isBuffer(b));
    common.equal(b.length, size);
  });
  common.ok(fn(32).toString('hex') !== fn(32).toString('hex'), 'two draws differ');
  var request = fn(24, common.mustCall(function(err, b) {
    common.equal(err, null);
    common.equal(b.length, 24);
    common.equal(this, request);
  }));
  common.equal(typeof request, 'object');
  [
    [-1, 'size must be a number >= 0'],
    ['16', 'size must be a number >= 0'],
    [1.5, 'size must be a number >= 0'],
    [NaN, 'size must be a number >= 0'],
    [0x100000000, 'size must be a number >= 0'],
    [0x40000000, 'size > Buffer::kMaxLength'],
  ].forEach(function(c) {
    common.throws(function() { fn(c[0]); }, c[1], TypeError);
    common.throws(function() { fn(c[0], function() {}); }, c[1], TypeError);
  });
});
common.equal(crypto.rng, crypto.randomBytes);
common.equal(crypto.prng, crypto.pseudoRandomBytes);

// Bytes are spread over every value: 64 KiB hit all 256 of them.
var seen = {};
var many = crypto.randomBytes(65536);
for (var i = 0; i < many.length; i++) seen[many[i]] = true;
common.equal(Object.keys(seen).length, 256);

// Fills touch exactly the elements asked for.
function zeros(Type, n) { return new Type(n); }
[
  [Uint8Array, 16, 4, 8], [Buffer, 16, 0, 16], [Uint16Array, 16, 3, 10], [Float64Array, 8, 2, 3],
  [Int32Array, 8, 7, 1], [Uint8Array, 8, 8, 0],
].forEach(function(c) {
  var a = zeros(c[0], c[1]);
  if (c[0] === Buffer) a.fill(0);
  common.equal(crypto.randomFillSync(a, c[2], c[3]), a);
  for (var i = 0; i < c[1]; i++) {
    if (i < c[2] || i >= c[2] + c[3]) common.equal(a[i], 0, c[0].name + ' element ' + i);
  }
  var nonzero = 0;
  for (var j = c[2]; j < c[2] + c[3]; j++) if (a[j] !== 0) nonzero++;
  common.ok(c[3] < 2 || nonzero > 0, c[0].name + ' was filled');
});
var view = new DataView(new ArrayBuffer(8), 2, 4);
crypto.randomFillSync(view);
common.equal(new Uint8Array(view.buffer, 0, 2).join(), '0,0');

var target = new Uint8Array(32);
crypto.randomFill(target, 16, common.mustCall(function(err, buf) {
  common.equal(err, null);
  common.equal(buf, target);
  common.equal(Array.prototype.slice.call(target, 0, 16).join(), new Array(17).join('0,').slice(0, -1));
  common.ok(Array.prototype.some.call(target.subarray(16), function(x) { return x !== 0; }));
}));
crypto.randomFill(new Uint32Array(4), common.mustCall(function(err, buf) {
  common.equal(err, null);
  common.equal(buf.length, 4);
}));

[
  [function() { crypto.randomFillSync('abc'); }, /buf must be/, TypeError],
  [function() { crypto.randomFillSync(new Uint8Array(4), 5); }, /offset/, RangeError],
  [function() { crypto.randomFillSync(new Uint8Array(4), 1, 4); }, /size/, RangeError],
  [function() { crypto.randomFillSync(new Uint8Array(4), -1); }, /offset/, RangeError],
  [function() { crypto.randomFillSync(new Uint8Array(4), 'a'); }, /offset/, TypeError],
  [function() { crypto.randomFill(new Uint8Array(4)); }, /callback/, TypeError],
  [function() { crypto.getRandomValues(new Float32Array(4)); }, /integer-type/, TypeError],
  [function() { crypto.getRandomValues(new Uint8Array(65537)); }, /65536/, RangeError],
  [function() { crypto.randomInt(5, 5); }, /greater/, RangeError],
  [function() { crypto.randomInt(1.5); }, /safe integer/, TypeError],
  [function() { crypto.randomInt(0, Math.pow(2, 48) + 1); }, /2\^48/, RangeError],
  [function() { crypto.timingSafeEqual(new Buffer(2), new Buffer(3)); }, /same byte length/,
   RangeError],
  [function() { crypto.timingSafeEqual('ab', 'ab'); }, /buf must be/, TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2]); });

common.equal(crypto.getRandomValues(new Uint16Array(0)).length, 0);

// UUIDs: version 4, the variant bits, and no repeats.
var uuids = {};
for (var k = 0; k < 1000; k++) {
  var u = crypto.randomUUID();
  common.ok(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(u), u);
  common.ok(!uuids[u]);
  uuids[u] = true;
}

// Integers stay in [min, max) and reach both ends.
var hits = {};
for (var n = 0; n < 2000; n++) {
  var x = crypto.randomInt(-3, 3);
  common.ok(x >= -3 && x < 3 && Math.floor(x) === x, String(x));
  hits[x] = true;
}
common.equal(Object.keys(hits).length, 6);
common.ok(crypto.randomInt(7) < 7);
var big = crypto.randomInt(Math.pow(2, 48) - 1, Math.pow(2, 48));
common.equal(big, Math.pow(2, 48) - 1);
crypto.randomInt(10, 12, common.mustCall(function(err, v) {
  common.equal(err, null);
  common.ok(v === 10 || v === 11);
}));

common.equal(crypto.timingSafeEqual(new Buffer('secret'), new Buffer('secret')), true);
common.equal(crypto.timingSafeEqual(new Buffer('secret'), new Buffer('secreT')), false);
common.equal(crypto.timingSafeEqual(new Uint16Array([1, 2]), new Uint8Array([1, 0, 2, 0])), true);
