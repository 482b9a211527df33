// Writable: the result of write, buffering and corking, vector writes, callback and event
// order, the end protocol, and the error paths.
var common = require('../../common');
var Writable = require('stream').Writable;

// A writable whose _write completes on demand: w.pending holds the completions.
function manual(options) {
  var w = new Writable(options);
  w.writes = [];
  w.pending = [];
  w._write = function(chunk, encoding, cb) {
    w.writes.push([String(chunk), encoding]);
    w.pending.push(cb);
  };
  return w;
}

// write returns whether the buffered amount is below the mark; a mark of 0 still accepts.
(function() {
  var w = manual({ highWaterMark: 0 });
  common.equal(w.write('a'), false);
  common.equal(w.write('b'), false);
  common.equal(w._writableState.length, 2);
  common.deepEqual(w.writes, [['a', 'buffer']], 'one write in flight, one buffered');
  var three = manual({ highWaterMark: 3 });
  common.equal(three.write('ab'), true);
  common.equal(three.write('c'), false);
  common.equal(three._writableState.needDrain, true);
})();

// Encodings: strings become buffers unless decodeStrings is false; a callback may take the
// encoding's place; setDefaultEncoding checks its argument.
(function() {
  var w = manual();
  w.write('6869', 'hex');
  common.deepEqual(w.writes[0], ['hi', 'buffer']);
  var raw = manual({ decodeStrings: false, defaultEncoding: 'binary' });
  raw.write('text', common.mustCall(function() {}));
  common.deepEqual(raw.writes[0], ['text', 'binary']);
  raw.pending.shift()();
  raw.setDefaultEncoding('HEX');
  common.equal(raw._writableState.defaultEncoding, 'hex');
  common.throws(function() { raw.setDefaultEncoding('klingon'); }, 'Unknown encoding: klingon',
                TypeError);
})();

// Completion order for a write that filled the buffer: nothing runs inside write(); then,
// on a later tick for a synchronous completion, 'drain', the callback, and 'finish'.
(function() {
  var log = [];
  var w = new Writable({ highWaterMark: 2 });
  w._write = function(chunk, encoding, cb) {
    log.push('write ' + chunk);
    cb();
  };
  w.on('drain', function() { log.push('drain'); });
  w.on('finish', function() { log.push('finish'); });
  common.equal(w.write('ab', function() { log.push('cb'); }), false);
  common.deepEqual(log, ['write ab']);
  process.nextTick(function() {
    common.deepEqual(log, ['write ab', 'drain', 'cb']);
    w.end();
    common.deepEqual(log, ['write ab', 'drain', 'cb', 'finish']);
  });
})();

// cork twice, uncork once: still buffered; end flushes through _writev in one call.
(function() {
  var w = manual();
  var vectors = [];
  w._writev = function(chunks, cb) {
    vectors.push(chunks.map(function(c) { return String(c.chunk) + ':' + c.encoding; }));
    cb();
  };
  var callbacks = [];
  w.cork();
  w.cork();
  w.write('a', function() { callbacks.push('a'); });
  w.write(new Buffer('b'), function() { callbacks.push('b'); });
  w.uncork();
  common.equal(w._writableState.getBuffer().length, 2);
  common.deepEqual(vectors, []);
  w.end('c', common.mustCall(function() {
    common.deepEqual(vectors, [['a:buffer', 'b:buffer', 'c:buffer']]);
    common.deepEqual(callbacks, ['a', 'b']);
    common.equal(w._writableState.corked, 0);
  }));
})();

// Without _writev the buffered writes go one by one, each after the last completed.
(function() {
  var w = manual();
  w.write('1');
  w.write('2');
  w.write('3');
  common.deepEqual(w.writes.map(function(x) { return x[0]; }), ['1']);
  common.equal(w._writableState.getBuffer().length, 2);
  w.pending.shift()();
  common.deepEqual(w.writes.map(function(x) { return x[0]; }), ['1', '2']);
  w.pending.shift()();
  w.pending.shift()();
  common.equal(w._writableState.bufferedRequest, null);
  common.equal(w._writableState.lastBufferedRequest, null);
})();

// A writable that completes at once and logs 'prefinish' and 'finish'.
function logging(log) {
  var w = new Writable();
  w._write = function(c, e, cb) { cb(); };
  w.on('prefinish', function() { log.push('prefinish'); });
  w.on('finish', function() { log.push('finish'); });
  return w;
}

// end: with only a callback on an idle stream 'finish' comes during the call and the callback
// on the next tick; a second end does nothing, and its chunk fails with "write after end".
(function() {
  var log = [];
  var w = logging(log);
  w.end(function() { log.push('end callback'); });
  common.deepEqual(log, ['prefinish', 'finish']);
  w.end(common.mustCall(function() {}, 0));
  var errors = [];
  w.on('error', function(e) { errors.push(e.message); });
  w.end('more');
  w.write('again', common.mustCall(function(e) { common.equal(e.message, 'write after end'); }));
  common.deepEqual(errors, ['write after end', 'write after end']);
  process.nextTick(function() {
    common.deepEqual(log, ['prefinish', 'finish', 'end callback']);
  });
})();

// 'prefinish' may come before pending callbacks ran; 'finish' only after them.
(function() {
  var log = [];
  var w = logging(log);
  w.write('x', function() { log.push('cb'); });
  w.end();
  common.deepEqual(log, ['prefinish']);
  process.nextTick(function() { common.deepEqual(log, ['prefinish', 'cb', 'finish']); });
})();

// Errors: wrong chunk types outside object mode, a failing _write, a missing _write, pipe.
(function() {
  var w = manual();
  var errors = [];
  w.on('error', function(e) { errors.push(e); });
  [5, {}, null, undefined].forEach(function(chunk) {
    common.equal(w.write(chunk, common.mustCall(function(e) {
      common.ok(e instanceof TypeError);
    })), false);
  });
  common.equal(errors.length, 4);
  common.equal(errors[0].message, 'Invalid non-string/buffer chunk');
  common.equal(w._writableState.length, 0);
  var objects = manual({ objectMode: true });
  common.equal(objects.write(5), true);
  common.equal(objects.write(null), true);
  common.equal(objects._writableState.length, 2);

  var failing = new Writable();
  failing._write = function(c, e, cb) { cb(new Error('disk full')); };
  var order = [];
  failing.on('error', function(e) { order.push('error ' + e.message); });
  failing.write('x', function(e) { order.push('cb ' + e.message); });
  common.deepEqual(order, ['error disk full'], 'synchronous failure: callback deferred');
  common.equal(failing._writableState.errorEmitted, true);
  process.nextTick(function() { common.deepEqual(order, ['error disk full', 'cb disk full']); });

  var missing = new Writable();
  missing.on('error', common.mustCall(function(e) { common.equal(e.message, 'not implemented'); }));
  missing.write('x');

  var sinkOnly = new Writable();
  sinkOnly.on('error', common.mustCall(function(e) {
    common.equal(e.message, 'Cannot pipe. Not readable.');
  }));
  sinkOnly.pipe(new Writable());
})();

// Works without new.
(function() {
  var w = Writable();
  common.ok(w instanceof Writable);
  common.equal(w.writable, true);
  common.ok(Array.isArray(w._writableState.getBuffer()));
})();
