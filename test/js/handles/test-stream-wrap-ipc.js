// Sending a handle over an IPC pipe: the write is always queued, carries the handle object
// while it is under way, and drops it before oncomplete.
var common = require('../../common');
var s = require('./socket-pair');

var fds = s.binding.socketpair();
var ipc = new s.TestStream(true);
common.equal(ipc.open(fds[0]), 0);
var peer = new s.TestStream(true);
common.equal(peer.open(fds[1]), 0);

var sent = s.pair();
var req = s.writeRequest(function(status, handle, r) {
  common.equal(status, 0);
  common.equal(r.hasOwnProperty('handle'), false);
  [ipc, peer, sent[0], sent[1]].forEach(function(h) { h.close(); });
}, 1);
common.equal(ipc.writeUtf8String(req, 'x', sent[0]), 0);
common.equal(req.async, true, 'queued although short');
common.equal(req.handle, sent[0]);
common.equal(req.bytes, 1);

// A closed handle cannot be sent.
var closed = new s.TestStream(false);
closed.close();
common.ok(ipc.writeUtf8String(s.writeRequest(), 'y', closed) < 0);

// On a pipe that is not an IPC pipe the third argument is ignored.
var plain = s.pair();
var plainReq = s.writeRequest();
common.equal(plain[0].writeUtf8String(plainReq, 'z', sent[1]), 0);
common.equal(plainReq.async, false);
common.equal(plainReq.handle, undefined);
plain[0].close();
plain[1].close();
