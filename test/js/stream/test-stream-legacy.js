// Old-style streams: the legacy Stream pipe, and Readable.wrap around an old stream.
var common = require('../../common');
var Stream = require('stream');
var EE = require('events');

// An old-style source: emits 'data' and 'end' itself and has pause/resume.
function OldSource() {
  Stream.call(this);
  this.readable = true;
  this.paused = 0;
  this.resumed = 0;
}
require('util').inherits(OldSource, Stream);
OldSource.prototype.pause = function() { this.paused++; };
OldSource.prototype.resume = function() { this.resumed++; };
OldSource.prototype.extra = function(a) { return 'extra ' + a; };

function OldSink(accept) {
  Stream.call(this);
  this.writable = true;
  this.data = [];
  this.ends = 0;
  this.destroyed = 0;
  this.accept = accept;
}
require('util').inherits(OldSink, Stream);
OldSink.prototype.write = function(d) { this.data.push(String(d)); return this.accept; };
OldSink.prototype.end = function() { this.ends++; };
OldSink.prototype.destroy = function() { this.destroyed++; };

// Writes, pauses on a refused write, resumes on 'drain', ends once for 'end' then 'close'.
(function() {
  var src = new OldSource();
  var dest = new OldSink(false);
  dest.on('pipe', common.mustCall(function(s) { common.equal(s, src); }));
  common.equal(src.pipe(dest), dest);
  src.emit('data', 'a');
  common.equal(src.paused, 1);
  dest.emit('drain');
  common.equal(src.resumed, 1);
  src.emit('end');
  src.emit('close');
  common.equal(dest.ends, 1);
  common.equal(dest.destroyed, 0);
  src.emit('data', 'after');
  common.deepEqual(dest.data, ['a'], 'cleaned up after the end');
})();

// 'close' first destroys the destination; end: false and standard streams stay open.
(function() {
  var src = new OldSource(), dest = new OldSink(true);
  src.pipe(dest);
  src.emit('close');
  common.equal(dest.destroyed, 1);
  common.equal(dest.ends, 0);

  [[{ end: false }, false], [undefined, true]].forEach(function(c) {
    var s = new OldSource(), d = new OldSink(true);
    if (c[1]) d._isStdio = true;
    s.pipe(d, c[0]);
    s.emit('end');
    common.equal(d.ends, 0);
  });
})();

// An error with no other listener is thrown; with one, the pipe is just cleaned up.
(function() {
  var src = new OldSource(), dest = new OldSink(true);
  src.pipe(dest);
  common.throws(function() { src.emit('error', new Error('lonely')); }, 'lonely');
  common.equal(EE.listenerCount(src, 'data'), 0);

  var src2 = new OldSource(), dest2 = new OldSink(true);
  dest2.on('error', common.mustCall(function() {}));
  src2.pipe(dest2);
  dest2.emit('error', new Error('heard'));
  common.equal(EE.listenerCount(src2, 'data'), 0);
})();

// wrap: the old stream's data becomes readable data, refused pushes pause it and reads resume
// it, its methods and events come along.
(function() {
  var old = new OldSource();
  var r = new Stream.Readable({ highWaterMark: 2 }).wrap(old);
  common.equal(r.extra(1), 'extra 1');
  var closed = common.mustCall(function() {});
  r.on('close', closed);
  old.emit('data', new Buffer('abc'));
  common.equal(old.paused, 1, 'over the mark');
  old.emit('data', '');
  common.equal(r._readableState.length, 3);
  common.equal(r.read().toString(), 'abc');
  common.equal(old.resumed, 1);
  old.emit('close');
  old.emit('end');
  r.on('end', common.mustCall(function() {}));
  r.resume();
})();
