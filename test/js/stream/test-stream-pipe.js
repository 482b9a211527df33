// Readable.pipe and unpipe: ending the destination or not, error handling order, several
// destinations, and piping a stream that already ended.
var common = require('../../common');
var stream = require('stream');

function source(chunks) {
  var r = new stream.Readable();
  r._read = function() {
    this.push(chunks.length ? new Buffer(chunks.shift()) : null);
  };
  return r;
}

function sink(name, log) {
  var w = new stream.Writable();
  w.data = '';
  w._write = function(chunk, encoding, cb) {
    w.data += chunk;
    cb();
  };
  if (log) {
    w.on('finish', function() { log.push(name + ' finish'); });
    w.on('unpipe', function() { log.push(name + ' unpipe'); });
  }
  return w;
}

// The destination ends with the source unless told otherwise or it is a standard stream.
[[{}, true], [{ end: false }, false], [undefined, true]].forEach(function(c) {
  var w = sink();
  source(['a', 'b']).pipe(w, c[0]);
  setTimeout(common.mustCall(function() {
    common.equal(w.data, 'ab');
    common.equal(w._writableState.ended, c[1], 'options ' + JSON.stringify(c[0]));
  }), 10);
});
(function() {
  var stdio = sink();
  stdio._isStdio = true;
  source(['x']).pipe(stdio);
  setTimeout(common.mustCall(function() {
    common.equal(stdio.data, 'x');
    common.equal(stdio._writableState.ended, false, 'standard streams stay open');
  }), 10);
})();

// A source that already ended ends a new destination on the next tick.
(function() {
  var r = source(['late']);
  r.on('end', common.mustCall(function() {
    var w = sink();
    r.pipe(w);
    common.equal(w._writableState.ended, false);
    process.nextTick(function() { common.equal(w._writableState.ended, true); });
  }));
  r.resume();
})();

// The pipe's error handler runs before the user's; without another listener the error is
// thrown.
(function() {
  var r = source([]);
  var w = sink();
  w.on('error', common.mustCall(function(e) {
    common.equal(e.message, 'first');
    common.equal(r._readableState.pipesCount, 0, 'already unpiped');
  }));
  r.pipe(w);
  w.emit('error', new Error('first'));

  var lonely = sink();
  r.pipe(lonely);
  common.throws(function() { lonely.emit('error', new Error('unheard')); }, 'unheard');
  common.equal(r._readableState.pipesCount, 0);
})();

// Several destinations: all get the data; unpipe of one leaves the flow alone, unpipe of all
// pauses the source and tells each.
(function() {
  var log = [];
  var chunks = ['1', '2', '3'];
  var r = new stream.Readable();
  r._read = function() {};
  var a = sink('a', log), b = sink('b', log), c = sink('c', log);
  r.pipe(a);
  r.pipe(b);
  r.pipe(c);
  common.equal(r._readableState.pipesCount, 3);
  r.push(new Buffer('1'));
  setImmediate(function() {
    common.deepEqual([a.data, b.data, c.data], ['1', '1', '1']);
    r.unpipe(b);
    common.deepEqual(log, ['b unpipe']);
    common.equal(r._readableState.flowing, true);
    r.unpipe(b);
    common.deepEqual(log, ['b unpipe'], 'not piped any more');
    r.unpipe();
    common.deepEqual(log, ['b unpipe', 'a unpipe', 'c unpipe']);
    common.equal(r._readableState.flowing, false);
    common.equal(r._readableState.pipes, null);
    r.push(new Buffer('2'));
    setImmediate(common.mustCall(function() {
      common.deepEqual([a.data, b.data, c.data], ['1', '1', '1']);
    }));
  });
})();

// A destination that closes or finishes is unpiped.
(function() {
  var r = new stream.Readable();
  r._read = function() {};
  var w = sink();
  r.pipe(w);
  w.emit('close');
  common.equal(r._readableState.pipesCount, 0);
  common.equal(listenerCount(w, 'drain'), 0, 'cleanup removed the handlers');
  common.equal(listenerCount(r, 'data'), 0);
})();

function listenerCount(emitter, type) {
  return require('events').listenerCount(emitter, type);
}
