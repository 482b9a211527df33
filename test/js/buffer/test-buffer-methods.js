// The buffer module's methods: conversions, write forms, slices, comparison, inspection.
var common = require('../../common');
var buffer = require('buffer');

var b = new Buffer('h\u00e9llo');  // 6 bytes

// toString with encodings and ranges.
common.equal(b.toString('UTF8'), 'h\u00e9llo');
common.equal(b.toString('utf8', 3), 'llo');
common.equal(b.toString('utf8', 3, Infinity), 'llo');
common.equal(b.toString('utf8', 0, 100), 'h\u00e9llo');
common.equal(b.toString('hex', 4, 2), '');
common.equal(b.toString(undefined, 0, 1), 'h');
common.equal(b.toString('binary', 1, 3), '\u00c3\u00a9');
common.throws(function() { b.toString('Nope'); }, 'Unknown encoding: nope', TypeError);
common.throws(function() { b.toString('raw'); }, 'Unknown encoding: raw', TypeError);

// write in every argument form.
function written(fn) {
  var w = new Buffer(6);
  w.fill('.');
  var n = fn(w);
  return n + ':' + w.toString('binary');
}
[[function(w) { return w.write('abc'); }, '3:abc...'],
 [function(w) { return w.write('6162', 'hex'); }, '2:ab....'],
 [function(w) { return w.write('abc', 2); }, '3:..abc.'],
 [function(w) { return w.write('abc', 2, 1); }, '1:..a...'],
 [function(w) { return w.write('6162', 4, 'hex'); }, '2:....ab'],
 [function(w) { return w.write('abc', 1, 2, 'ascii'); }, '2:.ab...'],
 [function(w) { return w.write('abcdefgh', 3); }, '3:...abc'],
 [function(w) { return w.write('\u20ac\u20ac', 1); }, '3:.\u00e2\u0082\u00ac..'],
 [function(w) { return w.write('abc', 6); }, '0:......'],
 [function(w) { return w.write('abc', 1, 2, 'UCS2'); }, '2:.a\u0000...'],
].forEach(function(c) {
  common.equal(written(c[0]), c[1], c[0].toString());
});
common.throws(function() { new Buffer(2).write('abc', 3); },
              'attempt to write outside buffer bounds', RangeError);
common.throws(function() { new Buffer(2).write('abc', 'nope'); }, 'Unknown encoding: nope',
              TypeError);

// The old argument order still works; with throwDeprecation it throws the notice.
process.throwDeprecation = true;
common.throws(function() { new Buffer(4).write('abc', 'ascii', 1, 2); },
              '.write(string, encoding, offset, length) is deprecated. ' +
              'Use write(string[, offset[, length]][, encoding]) instead.', Error);
process.throwDeprecation = false;

// slice shares memory and follows the index rules.
var s = new Buffer('0123456789');
common.equal(s.slice(-2).toString(), '89');
common.equal(s.slice(2, -2).toString(), '234567');
common.equal(s.slice(-100, 3).toString(), '012');
common.equal(s.slice(8, 100).toString(), '89');
common.equal(s.slice(5, 2).length, 0);
common.equal(s.slice(5, 2).parent, undefined);
common.equal(s.slice('2', '4').toString(), '23');
var view = s.slice(2, 5);
view[0] = 0x41;
s[3] = 0x42;
common.equal(view.toString(), 'AB4');
common.equal(s.toString(), '01AB456789');
common.ok(view instanceof Buffer);
common.equal(view.parent, s.parent);
var own = new Buffer(5000);
var sub = own.slice(1, 3), subsub = sub.slice(1);
common.equal(own.parent, undefined);
common.equal(sub.parent, own);
common.equal(subsub.parent, own);
subsub[0] = 9;
common.equal(own[2], 9);

// inspect, toJSON, equals, compare.
common.equal(new Buffer([1, 2, 255]).inspect(), '<Buffer 01 02 ff>');
common.equal(new Buffer(0).inspect(), '<Buffer >');
var long = new Buffer(51);
long.fill(0xab);
common.equal(long.inspect(), '<Buffer ' + new Array(50).join('ab ') + 'ab ... >');
buffer.INSPECT_MAX_BYTES = 2;
common.equal(long.inspect(), '<Buffer ab ab ... >');
buffer.INSPECT_MAX_BYTES = 50;
common.deepEqual(new Buffer([1, 2]).toJSON(), { type: 'Buffer', data: [1, 2] });
var json = JSON.stringify(new Buffer('hi'));
common.equal(json, '{"type":"Buffer","data":[104,105]}');
common.equal(new Buffer(JSON.parse(json)).toString(), 'hi');
common.ok(new Buffer('ab').equals(new Buffer('ab')));
common.ok(!new Buffer('ab').equals(new Buffer('abc')));
common.equal(new Buffer('b').compare(new Buffer('a')), 1);
common.throws(function() { b.equals('ab'); }, 'Argument must be a Buffer', TypeError);
common.throws(function() { b.compare([]); }, 'Argument must be a Buffer', TypeError);

// Static helpers.
common.ok(Buffer.isBuffer(b) && !Buffer.isBuffer(new Uint8Array(2)) && !Buffer.isBuffer('x'));
['hex', 'utf8', 'UTF-8', 'ascii', 'binary', 'base64', 'ucs2', 'Ucs-2', 'utf16le', 'utf-16le',
 'raw', 'latin1', 'Base64url'].forEach(function(e) { common.ok(Buffer.isEncoding(e), e); });
['', 'utf16', 'latin2', 'buffer', undefined, null].forEach(function(e) {
  common.ok(!Buffer.isEncoding(e), String(e));
});
[['abc', 'ascii', 3], ['\u20ac', 'binary', 1], ['\u20ac', 'raw', 1], ['ab', 'ucs-2', 4],
 ['abc', 'hex', 1], ['\u20ac', undefined, 3], ['\u20ac', 'nope', 3], [12, 'utf8', 2]
].forEach(function(c) {
  common.equal(Buffer.byteLength(c[0], c[1]), c[2], JSON.stringify(c));
});

var one = new Buffer('one');
common.equal(Buffer.concat([one]), one);
common.equal(Buffer.concat([]).length, 0);
common.equal(Buffer.concat([one, new Buffer('two')]).toString(), 'onetwo');
common.equal(Buffer.concat([one, new Buffer('two')], 4).toString(), 'onet');
var padded = Buffer.concat([one, one], 8);
common.equal(padded.toString('ascii', 0, 6), 'oneone');
common.equal(padded.length, 8);
common.throws(function() { Buffer.concat(one); }, 'list argument must be an Array of Buffers.',
              TypeError);

// The deprecated accessors.
var g = new Buffer([5, 6]);
common.equal(g.get(1), 6);
g.set(0, 7);
common.equal(g[0], 7);
common.throws(function() { g.get(2); }, 'index out of range', RangeError);
common.throws(function() { g.set(-1, 0); }, 'index out of range', RangeError);
