// Stream handles across their life: shutdown and end of stream, close while a write is
// pending, close inside onread, calls after close, the fd accessor, and freeing.
var common = require('../../common');
var s = require('./socket-pair');
var ShutdownWrap = process.binding('stream_wrap').ShutdownWrap;
var t = process.binding('test_wrap');

t.collect();
var nativesAtStart = t.liveCount();

// shutdown completes through oncomplete; the peer reads the end once, without a buffer.
(function() {
  var p = s.pair();
  var req = new ShutdownWrap();
  req.oncomplete = common.mustCall(function(status, handle, r) {
    common.equal(status, 0);
    common.equal(handle, p[0]);
    common.equal(r, req);
  });
  common.equal(p[0].shutdown(req), 0);
  p[1].onread = common.mustCall(function(nread, buffer) {
    common.equal(nread, s.UV_EOF);
    common.equal(buffer, undefined);
    p[0].close();
    p[1].close();
  });
  p[1].readStart();
})();

// Closing with a write pending: the write completes with an error before the close callback,
// and every later call on the handle reports a status instead of touching it.
(function() {
  var p = s.pair(4096);
  var events = [];
  var req = s.writeRequest(function(status, handle) {
    events.push('write ' + (status < 0 ? 'failed' : 'done'));
    common.equal(handle, p[0]);
  }, 1);
  common.equal(p[0].writeBuffer(req, s.pattern(1 << 20)), 0);
  common.equal(req.async, true);
  common.ok(process._getActiveRequests().indexOf(req) !== -1, 'a queued write is listed');
  p[0].close(common.mustCall(function() {
    events.push('closed');
    common.deepEqual(events, ['write failed', 'closed']);
    var late = s.writeRequest();
    [function() { return p[0].writeBuffer(late, new Buffer('x')); },
     function() { return p[0].writeUtf8String(late, 'x'); },
     function() { return p[0].writev(late, ['x', 'utf8']); },
     function() { return p[0].shutdown(new ShutdownWrap()); },
     function() { return p[0].readStart(); },
     function() { return p[0].readStop(); },
     function() { return p[0].setBlocking(true); }].forEach(function(call) {
      common.ok(call() < 0, 'after close: ' + call);
    });
    common.equal(p[0].fd, -1);
    p[1].close();
  }));
  // While closing too.
  common.ok(p[0].writeBuffer(s.writeRequest(), new Buffer('y')) < 0);
  common.equal(p[0].fd, -1);
})();

// Closing inside onread: no further reads arrive.
(function() {
  var p = s.pair();
  var reads = 0;
  p[1].onread = function(nread) {
    reads++;
    common.ok(nread > 0);
    p[1].close(common.mustCall(function() {
      common.equal(reads, 1);
      p[0].close();
    }));
  };
  p[1].readStart();
  p[0].writeBuffer(s.writeRequest(), new Buffer('first'));
  setImmediate(function() {
    p[0].writeBuffer(s.writeRequest(), new Buffer('second'));
  });
})();

// The fd accessor reads the descriptor; it cannot be removed.
(function() {
  var p = s.pair();
  common.equal(p[0].fd, p[2]);
  common.equal(p[1].fd, p[3]);
  common.equal(delete s.TestStream.prototype.fd, false);
  common.equal(s.TestStream.prototype.fd, -1);
  p[0].close();
  p[1].close();
})();

// Once all handles and requests are closed, their native sides are gone.
process.once('beforeExit', function() {
  t.collect();
  common.equal(process._getActiveRequests().length, 0);
  common.equal(t.liveCount(), nativesAtStart);
});
