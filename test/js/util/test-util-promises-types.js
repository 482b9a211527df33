// promisify and callbackify, util.types, inspect.custom, isDeepStrictEqual and the text
// coders.
var common = require('../../common');
var util = require('util');

// promisify: resolves with the value, rejects with the error, keeps `this`; custom wins.
function later(value, fail, cb) {
  var self = this;
  setImmediate(function() { cb(fail ? new Error(fail) : null, [self && self.tag, value]); });
}
var p = util.promisify(later);
common.equal(p.name, 'later');
p.call({ tag: 't' }, 1, null).then(common.mustCall(function(v) { common.deepEqual(v, ['t', 1]); }));
p(2, 'no').catch(common.mustCall(function(e) { common.equal(e.message, 'no'); }));
function custom() {}
custom[util.promisify.custom] = function() { return 'custom'; };
common.equal(util.promisify(custom)(), 'custom');
common.equal(util.promisify(p), p, 'promisified once only');
common.equal(util.promisify.custom, Symbol.for('kesh.util.promisify.custom'));
common.throws(function() { util.promisify(5); }, /"original" argument/, TypeError);

// callbackify: the value, the error, and a falsy rejection wrapped in an error.
util.callbackify(async function(a) { return a + 1; })(1, common.mustCall(function(err, v) {
  common.equal(err, null);
  common.equal(v, 2);
}));
util.callbackify(function() { return Promise.reject(null); })(common.mustCall(function(err) {
  common.equal(err.code, 'ERR_FALSY_VALUE_REJECTION');
  common.equal(err.reason, null);
}));
util.callbackify(async function() { throw new Error('x'); })(common.mustCall(function(err) {
  common.equal(err.message, 'x');
}));

// util.types by brand, not by tag.
var t = util.types;
var fakeDate = Object.create(Date.prototype);
[['isDate', new Date(), fakeDate], ['isRegExp', /x/, { source: 'x' }],
 ['isMap', new Map(), new WeakMap()], ['isSet', new Set(), []],
 ['isPromise', Promise.resolve(), { then: function() {} }],
 ['isArrayBuffer', new ArrayBuffer(1), new Uint8Array(1)],
 ['isTypedArray', new Float32Array(1), new DataView(new ArrayBuffer(1))],
 ['isUint8Array', new Buffer(1), new Int8Array(1)],
 ['isDataView', new DataView(new ArrayBuffer(1)), new ArrayBuffer(1)],
 ['isAsyncFunction', async function() {}, function() {}],
 ['isGeneratorFunction', function*() {}, function() {}],
 ['isGeneratorObject', (function*() {})(), {}],
 ['isNativeError', new TypeError(), { message: 'x' }],
 ['isBoxedPrimitive', Object(1), 1],
 ['isMapIterator', new Map().keys(), [].keys()],
 ['isWeakMap', new WeakMap(), new Map()],
].forEach(function(c) {
  common.equal(t[c[0]](c[1]), true, c[0] + ' of a match');
  common.equal(t[c[0]](c[2]), false, c[0] + ' of a lookalike');
});

// inspect.custom: its text, or a value inspected in turn; depth and options arrive.
var shown = {};
shown[util.inspect.custom] = function(depth, options) {
  return 'custom at ' + depth + (options.colors ? ' in colour' : '');
};
common.equal(util.inspect(shown), 'custom at 2');
common.equal(util.inspect({ inner: shown }), '{ inner: custom at 1 }');
var replaced = {};
replaced[util.inspect.custom] = function() { return { a: 1 }; };
common.equal(util.inspect(replaced), '{ a: 1 }');
common.ok(/^\{ \[Symbol\(kesh\.util\.inspect\.custom\)\]: \[Function/.test(
  util.inspect(shown, { customInspect: false })), 'customInspect false shows the object');

// isDeepStrictEqual.
var cyclic1 = { a: 1 };
cyclic1.self = cyclic1;
var cyclic2 = { a: 1 };
cyclic2.self = cyclic2;
[[{ a: [1, { b: 2 }] }, { a: [1, { b: 2 }] }, true],
 [{ a: 1 }, { a: '1' }, false],
 [[1, 2], { 0: 1, 1: 2, length: 2 }, false],
 [NaN, NaN, true], [0, -0, false],
 [new Date(5), new Date(5), true], [new Date(5), new Date(6), false],
 [/a/g, /a/g, true], [/a/g, /a/i, false],
 [new Map([[1, { x: 1 }]]), new Map([[1, { x: 1 }]]), true],
 [new Map([[{ k: 1 }, 2]]), new Map([[{ k: 1 }, 2]]), true],
 [new Map([[1, 2]]), new Map([[1, 3]]), false],
 [new Set([{ a: 1 }, 2]), new Set([2, { a: 1 }]), true],
 [new Set([1]), new Set(['1']), false],
 [new Buffer('ab'), new Buffer('ab'), true], [new Buffer('ab'), new Uint8Array([97, 98]), false],
 [cyclic1, cyclic2, true],
 [Object.create(null), {}, false],
 [Object(1), Object(2), false],
].forEach(function(c, i) {
  common.equal(util.isDeepStrictEqual(c[0], c[1]), c[2], 'case ' + i);
});

// TextEncoder and TextDecoder, as util members and globals alike.
var enc = new util.TextEncoder();
var bytes = enc.encode('h\u00e9\u20ac\ud83d\ude00');
common.ok(bytes instanceof Uint8Array && !Buffer.isBuffer(bytes), 'a plain Uint8Array');
common.equal(bytes.length, 10);
var into = new Uint8Array(4);
common.deepEqual(enc.encodeInto('h\u00e9\u20ac', into), { read: 2, written: 3 });
var dec = new util.TextDecoder();
common.equal(dec.encoding, 'utf-8');
common.equal(dec.decode(bytes), 'h\u00e9\u20ac\ud83d\ude00');
common.equal(dec.decode(bytes.buffer), 'h\u00e9\u20ac\ud83d\ude00');
common.equal(dec.decode(new Uint8Array([0xef, 0xbb, 0xbf, 0x61])), 'a', 'the BOM is dropped');
common.equal(new util.TextDecoder('utf-8', { ignoreBOM: true })
             .decode(new Uint8Array([0xef, 0xbb, 0xbf, 0x61])), '\ufeffa');
var parts = dec.decode(bytes.subarray(0, 4), { stream: true }) + dec.decode(bytes.subarray(4));
common.equal(parts, 'h\u00e9\u20ac\ud83d\ude00', 'a character split across calls');
common.equal(dec.decode(new Uint8Array([0xff])), '\ufffd');
var fatal = new util.TextDecoder('utf-8', { fatal: true });
[[0xff], [0xc3], [0xed, 0xa0, 0x80], [0x80]].forEach(function(b) {
  common.throws(function() { fatal.decode(new Uint8Array(b)); }, /not valid/, TypeError);
});
common.equal(fatal.decode(new Uint8Array([0xc3]), { stream: true }), '');
common.equal(fatal.decode(new Uint8Array([0xa9])), '\u00e9');
common.equal(new util.TextDecoder('utf-16le').decode(new Uint8Array([0x61, 0, 0x62, 0])), 'ab');
common.equal(new util.TextDecoder('latin1').decode(new Uint8Array([0xe9])), '\u00e9');
common.throws(function() { new util.TextDecoder('klingon'); }, /not supported/, RangeError);
common.equal(TextEncoder, util.TextEncoder);
common.equal(TextDecoder, util.TextDecoder);

// The library's calls whose callbacks take several values, or no error, promisified.
var fs = require('fs');
var childProcess = require('child_process');
util.promisify(fs.exists)(__filename).then(common.mustCall(function(v) { common.equal(v, true); }));
var fd = fs.openSync(__filename, 'r');
util.promisify(fs.read)(fd, new Buffer(2), 0, 2, 0).then(common.mustCall(function(r) {
  common.equal(r.bytesRead, 2);
  common.equal(r.buffer.toString(), '//');
  fs.closeSync(fd);
}));
util.promisify(childProcess.exec)('echo out; echo err >&2').then(common.mustCall(function(r) {
  common.deepEqual(r, { stdout: 'out\n', stderr: 'err\n' });
}));
util.promisify(childProcess.execFile)('/bin/sh', ['-c', 'echo partial; exit 3'])
  .catch(common.mustCall(function(err) {
    common.equal(err.code, 3);
    common.equal(err.stdout, 'partial\n');
  }));
