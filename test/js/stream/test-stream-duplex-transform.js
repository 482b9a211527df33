// Duplex half-open rules, transforms with several pushes and _flush, pass-through in object
// mode, and the transform error paths.
var common = require('../../common');
var stream = require('stream');

common.equal(stream.Stream, stream);
common.ok(new stream.Readable() instanceof stream);
common.ok(new stream.Duplex() instanceof stream.Readable);
common.equal(stream.Duplex.prototype.pipe, stream.Readable.prototype.pipe);
common.equal(stream.Duplex.prototype.write, stream.Writable.prototype.write);
common.ok(stream.Transform() instanceof stream.Transform, 'works without new');
common.ok(stream.PassThrough() instanceof stream.Transform);

// allowHalfOpen false ends the writable side on the next tick after the readable end, so a
// write in the same tick still goes out; true leaves it open.
[false, true, undefined].forEach(function(allowHalfOpen) {
  var d = new stream.Duplex({ allowHalfOpen: allowHalfOpen });
  var written = [];
  d._write = function(chunk, encoding, cb) { written.push(String(chunk)); cb(); };
  d._read = function() { this.push(null); };
  d.on('end', function() {
    d.write('same tick');
    common.equal(d._writableState.ended, false);
  });
  d.resume();
  setTimeout(common.mustCall(function() {
    common.deepEqual(written, ['same tick']);
    common.equal(d._writableState.ended, allowHalfOpen === false, 'allowHalfOpen ' + allowHalfOpen);
  }), 5);
});

// readable/writable options and the per-side object modes.
(function() {
  var d = new stream.Duplex({ readable: false, writable: false, readableObjectMode: true });
  common.equal(d.readable, false);
  common.equal(d.writable, false);
  common.equal(d._readableState.objectMode, true);
  common.equal(d._writableState.objectMode, false);
})();

// A transform may push several chunks per input and end with _flush.
(function() {
  var t = new stream.Transform();
  var callbacks = 0;
  t._transform = function(chunk, encoding, cb) {
    var s = String(chunk);
    this.push(s.toUpperCase());
    this.push(s);
    cb();
  };
  t._flush = function(cb) {
    this.push('!');
    cb();
  };
  var out = '';
  t.on('data', function(d) { out += d; });
  t.on('end', common.mustCall(function() {
    common.equal(out, 'ABabCDcd!');
    common.equal(callbacks, 2);
  }));
  t.write('ab', function() { callbacks++; });
  t.end('cd', function() { callbacks++; });
})();

// Back-pressure through a transform: it stops transforming while its output is full.
(function() {
  var t = new stream.Transform({ highWaterMark: 4 });
  var transformed = 0;
  t._transform = function(chunk, encoding, cb) { transformed++; cb(null, chunk); };
  for (var i = 0; i < 10; i++) t.write(new Buffer('abcd'));
  common.ok(transformed < 10, 'transformed ' + transformed + ' without a reader');
  var total = 0;
  t.on('data', function(d) { total += d.length; });
  t.end();
  t.on('end', common.mustCall(function() {
    common.equal(transformed, 10);
    common.equal(total, 40);
  }));
})();

// PassThrough in object mode passes every value; null and undefined results of a
// transform are not pushed.
(function() {
  var p = new stream.PassThrough({ objectMode: true });
  var got = [];
  p.on('data', function(d) { got.push(d); });
  [1, 'two', { three: 3 }, 0, false].forEach(function(v) { p.write(v); });
  p.end();
  p.on('end', common.mustCall(function() {
    common.deepEqual(got, [1, 'two', { three: 3 }, 0, false]);
  }));
  var skipping = new stream.Transform({ objectMode: true });
  skipping._transform = function(chunk, encoding, cb) { cb(null, chunk.value); };
  var kept = [];
  skipping.on('data', function(d) { kept.push(d); });
  [{ value: 'a' }, { value: null }, { value: undefined }, { value: 'b' }].forEach(function(v) {
    skipping.write(v);
  });
  skipping.end();
  skipping.on('end', common.mustCall(function() { common.deepEqual(kept, ['a', 'b']); }));
})();

// Error paths.
(function() {
  var t = new stream.Transform();
  common.throws(function() { t.write('x'); }, 'not implemented');

  var failing = new stream.Transform();
  failing._transform = function(c, e, cb) { cb(new Error('bad input')); };
  failing.on('error', common.mustCall(function(e) { common.equal(e.message, 'bad input'); }));
  failing.write('x');

  var twice = new stream.Transform();
  twice._transform = function(c, e, cb) { cb(); cb(); };
  twice.on('error', common.mustCall(function(e) {
    common.equal(e.message, 'no writecb in Transform class');
  }));
  twice.write('x');

  var flushFails = new stream.Transform();
  flushFails._transform = function(c, e, cb) { cb(); };
  flushFails._flush = function(cb) { cb(new Error('flush failed')); };
  flushFails.on('error', common.mustCall(function(e) { common.equal(e.message, 'flush failed'); }));
  flushFails.end('x');

  var early = new stream.Transform();
  early._transform = function(c, e, cb) { this._held = cb; };
  early.write('x');
  early._writableState.ending = true;
  common.throws(function() { early.emit('prefinish'); },
                'calling transform done when ws.length != 0');
})();
