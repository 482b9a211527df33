var common = require('../../common');
var qs = require('querystring');

common.equal(qs.encode, qs.stringify);
common.equal(qs.decode, qs.parse);
common.equal(qs.escape('a b&c=d/é'), 'a%20b%26c%3Dd%2F%C3%A9');

// parse: [input, expected, sep, eq, options]
var parseCases = [
  ['', {}],
  [undefined, {}],
  [5, {}],
  ['a=1&a=2&b', { a: ['1', '2'], b: '' }],
  ['a=1&a=2&a=3', { a: ['1', '2', '3'] }],
  ['a=b=c', { a: 'b=c' }],
  ['=v&k=', { '': 'v', k: '' }],
  ['&&a=1&', { '': ['', '', ''], a: '1' }],
  ['a+b=c+d', { 'a b': 'c d' }],
  ['a%20b=%E2%82%AC', { 'a b': '\u20AC' }],
  ['a=%zz&b=%41%', { a: '%zz', b: 'A%' }],
  // Malformed UTF-8 decodes as UTF-8 does.
  ['a=%E2%82', { a: '\uFFFD' }],
  ['hasOwnProperty=x&toString=y', { hasOwnProperty: 'x', toString: 'y' }],
  ['a:1;b:2;b:3', { a: '1', b: ['2', '3'] }, ';', ':'],
  ['a=>1||b=>2', { a: '1', b: '2' }, '||', '=>'],
  ['a=1&b=2&c=3', { a: '1', b: '2' }, null, null, { maxKeys: 2 }],
  ['a=1&b=2&c=3', { a: '1', b: '2', c: '3' }, null, null, { maxKeys: 0 }],
  ['a=1&b=2', { a: '1', b: '2' }, null, null, { maxKeys: '1' }],
  ['a=x&b=y', { A: 'X', B: 'Y' }, null, null,
   { decodeURIComponent: function(s) { return s.toUpperCase(); } }]
];
parseCases.forEach(function(c, i) {
  common.deepEqual(qs.parse(c[0], c[2], c[3], c[4]), c[1], 'parse case ' + i);
});

// '__proto__' is a key like any other.
var proto = qs.parse('__proto__=x&y=1');
common.equal(Object.getPrototypeOf(proto), Object.prototype);
common.deepEqual(Object.keys(proto), ['__proto__', 'y']);
common.equal(Object.getOwnPropertyDescriptor(proto, '__proto__').value, 'x');

// 1001 pairs: only the first 1000 are used by default.
var pairs = [];
for (var i = 0; i < 1001; i++) pairs.push('k' + i + '=' + i);
var many = qs.parse(pairs.join('&'));
common.equal(Object.keys(many).length, 1000);
common.equal(many.k999, '999');
common.equal(many.k1000, undefined);

// A decoder that throws falls back to unescape with '+' as space (already '%20' here).
var fallback = qs.parse('a=%41b', null, null, {
  decodeURIComponent: function() { throw new Error('no'); }
});
common.deepEqual(fallback, { a: 'Ab' });

// stringify: [object, expected, sep, eq, options]
var stringifyCases = [
  [{ a: 1, b: 'x y', c: true, d: false }, 'a=1&b=x%20y&c=true&d=false'],
  [{ a: [1, 2, 'three'] }, 'a=1&a=2&a=three'],
  [{ a: [] }, ''],
  [{ n: NaN, i: Infinity, z: 0, neg: -1.5 }, 'n=&i=&z=0&neg=-1.5'],
  [{ o: {}, f: function() {}, u: undefined, nul: null }, 'o=&f=&u=&nul='],
  [{ 'k&=': 'v&=' }, 'k%26%3D=v%26%3D'],
  [{ a: 1, b: 2 }, 'a:1;b:2', ';', ':'],
  [{ a: 'x y' }, 'A=X Y', null, null,
   { encodeURIComponent: function(s) { return s.toUpperCase(); } }],
  ['string', ''],
  [null, ''],
  [5, '']
];
stringifyCases.forEach(function(c, i) {
  common.equal(qs.stringify(c[0], c[2], c[3], c[4]), c[1], 'stringify case ' + i);
});
// Inherited keys are not written.
var child = Object.create({ inherited: 1 });
child.own = 2;
common.equal(qs.stringify(child), 'own=2');

// Round trip.
var obj = { a: ['1', '2'], 'sp ace': '€&=', e: '' };
common.deepEqual(qs.parse(qs.stringify(obj)), obj);

// unescapeBuffer: %XX in either case, stray '%' copied, '+' only with decodeSpaces,
// characters stored as their low 8 bits.
// [input, decodeSpaces, bytes]
var bufferCases = [
  ['', false, []],
  ['abc', false, [0x61, 0x62, 0x63]],
  ['%41%4a%4A', false, [0x41, 0x4a, 0x4a]],
  ['a+b', false, [0x61, 0x2b, 0x62]],
  ['a+b', true, [0x61, 0x20, 0x62]],
  ['%', false, [0x25]],
  ['%4', false, [0x25, 0x34]],
  ['%zz', false, [0x25, 0x7a, 0x7a]],
  ['%4z', false, [0x25, 0x34, 0x7a]],
  ['%+', true, [0x25, 0x2b]],
  ['%%41', false, [0x25, 0x25, 0x34, 0x31]],
  ['\u0141', false, [0x41]]
];
bufferCases.forEach(function(c) {
  var b = qs.unescapeBuffer(c[0], c[1]);
  common.ok(Buffer.isBuffer(b));
  common.deepEqual(Array.prototype.slice.call(b), c[2], 'unescapeBuffer ' + c[0]);
});

// unescape decodes, and falls back to the buffer form for malformed input.
common.equal(qs.unescape('%E2%82%AC'), '\u20AC');
common.equal(qs.unescape('a+b'), 'a+b');
common.equal(qs.unescape('%zz+', true), '%zz ');
common.equal(qs.unescape('%zz+'), '%zz+');
