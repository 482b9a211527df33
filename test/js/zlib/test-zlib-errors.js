// Bad input: corrupt and truncated data, dictionaries, options out of range, misuse of the
// streams and of the binding. Each gives an error with the library's message and code, or
// the option's message; none may crash.
'use strict';

var common = require('../../common');
var zlib = require('zlib');
var binding = process.binding('zlib');

var text = new Buffer(new Array(2000).join('some text that repeats, '));
var dictionary = new Buffer('some text that repeats');

function flipped(buffer, index) {
  var copy = new Buffer(buffer);
  if (index < 0) index += copy.length;
  copy[index] ^= 0xff;
  return copy;
}

var gzipped = zlib.gzipSync(text);
var deflated = zlib.deflateSync(text);
var withDictionary = zlib.deflateSync(text, { dictionary: dictionary });

// [one-shot function, input, options, message, code]
var corrupt = [
  ['inflate', new Buffer('not compressed at all'), {}, 'incorrect header check', 'Z_DATA_ERROR'],
  ['gunzip', deflated, {}, 'incorrect header check', 'Z_DATA_ERROR'],
  ['unzip', new Buffer([0x1f, 0x8b, 0x09, 0x00]), {}, 'unknown compression method', 'Z_DATA_ERROR'],
  ['inflateRaw', new Buffer([0xff, 0xff, 0xff]), {}, 'invalid block type', 'Z_DATA_ERROR'],
  ['inflate', flipped(deflated, -1), {}, 'incorrect data check', 'Z_DATA_ERROR'],
  ['gunzip', flipped(gzipped, -8), {}, 'incorrect data check', 'Z_DATA_ERROR'],
  ['gunzip', flipped(gzipped, -1), {}, 'incorrect length check', 'Z_DATA_ERROR'],
  ['gunzip', Buffer.concat([gzipped, new Buffer([0x1f, 0x00, 0x00])]), {},
   'incorrect header check', 'Z_DATA_ERROR'],
  ['inflate', deflated.slice(0, deflated.length - 3), {}, 'unexpected end of file', 'Z_BUF_ERROR'],
  ['gunzip', gzipped.slice(0, 5), {}, 'unexpected end of file', 'Z_BUF_ERROR'],
  ['unzip', new Buffer(0), {}, 'unexpected end of file', 'Z_BUF_ERROR'],
  ['inflateRaw', new Buffer(0), {}, 'unexpected end of file', 'Z_BUF_ERROR'],
  ['inflate', withDictionary, {}, 'Missing dictionary', 'Z_NEED_DICT'],
  ['inflate', withDictionary, { dictionary: new Buffer('another') }, 'Bad dictionary',
   'Z_NEED_DICT'],
  ['unzip', withDictionary, {}, 'Missing dictionary', 'Z_NEED_DICT'],
];

corrupt.forEach(function(c) {
  var label = c[0] + ' ' + c[3];
  var e = common.throws(function() { zlib[c[0] + 'Sync'](c[1], c[2]); }, c[3]);
  common.equal(e.code, c[4], label);
  common.equal(e.errno, zlib.codes[c[4]], label);
  zlib[c[0]](c[1], c[2], common.mustCall(function(err, out) {
    common.ok(err instanceof Error, label + ': async error');
    common.equal(err.message, c[3], label);
    common.equal(err.code, c[4], label);
    common.equal(out, undefined);
  }));
});

// A raw stream made with a dictionary needs the same one to read back.
var raw = zlib.deflateRawSync(text, { dictionary: dictionary });
common.equal(zlib.inflateRawSync(raw, { dictionary: dictionary }).toString(), text.toString());
common.throws(function() { zlib.inflateRawSync(raw); }, 'invalid distance too far back');

// [options, message]
var badOptions = [
  [{ flush: 6 }, 'Invalid flush flag: 6'],
  [{ chunkSize: 63 }, 'Invalid chunk size: 63'],
  [{ chunkSize: 'large' }, 'Invalid chunk size: large'],
  [{ windowBits: 7 }, 'Invalid windowBits: 7'],
  [{ windowBits: 16 }, 'Invalid windowBits: 16'],
  [{ level: -2 }, 'Invalid compression level: -2'],
  [{ level: 10 }, 'Invalid compression level: 10'],
  [{ memLevel: 10 }, 'Invalid memLevel: 10'],
  [{ strategy: 5 }, 'Invalid strategy: 5'],
  [{ dictionary: 'words' }, 'Invalid dictionary: it should be a Buffer instance'],
];
badOptions.forEach(function(c) {
  common.throws(function() { zlib.createDeflate(c[0]); }, c[1], Error);
  common.throws(function() { zlib.gunzipSync(gzipped, c[0]); }, c[1], Error);
});
// Falsy values are the defaults; a strategy is compared loosely.
common.equal(zlib.inflateSync(zlib.deflateSync(text, { level: 0, chunkSize: 0, strategy: '1' }))
                 .toString(), text.toString());
// A window the library refuses for raw data fails at init with its code.
var initError = common.throws(function() { zlib.createDeflateRaw({ windowBits: 8 }); },
                              'Init error');
common.equal(initError.code, 'Z_STREAM_ERROR');

// params checks its arguments before anything else.
var deflate = zlib.createDeflate();
common.throws(function() { deflate.params(10, 0); }, 'Invalid compression level: 10', RangeError);
common.throws(function() { deflate.params(1, 9); }, 'Invalid strategy: 9', TypeError);

// Input of the wrong kind; writes after close; use after an error.
common.throws(function() { zlib.deflateSync(42); }, 'Not a string or buffer', TypeError);
common.throws(function() { zlib.deflateSync({}); }, 'Not a string or buffer', TypeError);
common.equal(zlib.inflateSync(zlib.deflateSync('text')).toString(), 'text');
zlib.deflate(42, common.mustCall(function(err) {
  common.ok(err instanceof TypeError, 'async one-shot of a number');
}));
var objects = zlib.createDeflate({ objectMode: true });
objects.on('error', common.mustCall(function(err) {
  common.equal(err.message, 'invalid input');
}));
objects.write({});

var closed = zlib.createGzip();
closed.close(common.mustCall());
closed.on('close', common.mustCall());
closed.on('error', common.mustCall(function(err) {
  common.equal(err.message, 'zlib binding closed');
}));
closed.write('late');
closed.close();  // once only: one 'close'

var broken = zlib.createInflate();
broken.on('error', common.mustCall(function(err) {
  common.equal(err.code, 'Z_DATA_ERROR');
  common.throws(function() { broken.reset(); }, 'zlib binding closed');
}));
broken.write(new Buffer('garbage!'));

// The binding checks what a script passes it.
common.throws(function() { new binding.Zlib(0); }, 'Bad argument', TypeError);
common.throws(function() { new binding.Zlib('1'); }, 'Bad argument', TypeError);
common.throws(function() { binding.Zlib(1); }, /without 'new'/, TypeError);
var handle = new binding.Zlib(binding.DEFLATE);
var out = new Buffer(64);
common.throws(function() { handle.writeSync(0, null, 0, 0, out, 0, 64); }, 'init not done');
common.throws(function() { handle.init(16, -1, 8, 0); },
              'windowBits must be an integer from 8 to 15', TypeError);
common.throws(function() { handle.init(15, 1.5, 8, 0); },
              'level must be an integer from -1 to 9', TypeError);
common.throws(function() { handle.init(15, -1, 8, 0, 'words'); }, 'dictionary must be a Buffer',
              TypeError);
common.throws(function() { handle.init(15, -1); }, /needs windowBits/, TypeError);
handle.init(15, -1, 8, 0);
common.throws(function() { handle.init(15, -1, 8, 0); }, 'init already done');
// [arguments of writeSync, message, type]
var badWrites = [
  [[6, null, 0, 0, out, 0, 64], 'flush must be an integer from 0 to 5', TypeError],
  [[0, 'text', 0, 4, out, 0, 64], 'in must be a Buffer or null', TypeError],
  [[0, null, 0, 0, {}, 0, 64], 'out must be a Buffer', TypeError],
  [[0, text, -1, 4, out, 0, 64], 'in_off must be an unsigned 32-bit integer', TypeError],
  [[0, text, 0, text.length + 1, out, 0, 64], 'in range is outside its buffer', RangeError],
  [[0, text, 4294967295, 2, out, 0, 64], 'in range is outside its buffer', RangeError],
  [[0, null, 0, 0, out, 60, 5], 'out range is outside its buffer', RangeError],
  [[0, null, 0, 1, out, 0, 64], 'a null buffer has no bytes', RangeError],
  [[0, null, 0, 0, out, 0], 'write needs 7 arguments', TypeError],
];
badWrites.forEach(function(c) {
  common.throws(function() { handle.writeSync.apply(handle, c[0]); }, c[1], c[2]);
  common.throws(function() { handle.write.apply(handle, c[0]); }, c[1], c[2]);
});
// Bytes that the collector may move never reach the thread pool.
var inline = new Uint8Array(8);
common.throws(function() { handle.write(0, inline, 0, 8, out, 0, 64); },
              'write needs Buffers whose bytes stay in place', TypeError);
common.equal(handle.writeSync(0, new Buffer('abc'), 0, 3, inline, 0, 8).length, 2);
// One write at a time.
handle.callback = common.mustCall(function(availIn, availOut) {
  common.equal(availIn, 0);
  common.ok(availOut < 64);
  // Parameters are changed without touching the buffers of earlier steps.
  handle.params(1, 0);
  handle.close();
  common.throws(function() { handle.writeSync(0, null, 0, 0, out, 0, 64); }, 'zlib binding closed');
  handle.close();
});
handle.write(2, new Buffer('abc'), 0, 3, new Buffer(64), 0, 64);
common.throws(function() { handle.write(0, null, 0, 0, out, 0, 64); }, 'write already in progress');
common.throws(function() { handle.reset(); }, 'write already in progress');
// A close during a write waits for it.
var closing = new binding.Zlib(binding.GZIP);
closing.init(15, -1, 8, 0);
closing.callback = common.mustCall(function() {
  setImmediate(function() {
    common.throws(function() { closing.reset(); }, 'zlib binding closed');
  });
});
closing.write(4, new Buffer('abc'), 0, 3, new Buffer(64), 0, 64);
closing.close();
common.throws(function() { closing.params(1, 0); }, 'write already in progress');
// No onerror: the failure is thrown.
var bare = new binding.Zlib(binding.INFLATE);
bare.init(15, -1, 8, 0);
common.throws(function() { bare.writeSync(4, new Buffer('xxxx'), 0, 4, out, 0, 64); },
              'incorrect header check');
