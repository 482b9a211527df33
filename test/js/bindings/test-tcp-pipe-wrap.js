// The TCP and pipe handles under the network module: statuses instead of exceptions,
// address objects, connect requests that complete or never start.
'use strict';
var common = require('../../common');
var path = require('path');
var uv = process.binding('uv');
var tcp_wrap = process.binding('tcp_wrap');
var pipe_wrap = process.binding('pipe_wrap');
var TCP = tcp_wrap.TCP;
var Pipe = pipe_wrap.Pipe;

var fresh = new TCP();
common.equal(fresh.reading, false);
common.equal(fresh.owner, null);
common.equal(fresh.onread, null);
common.equal(fresh.onconnection, null);
common.equal(fresh.writeQueueSize, 0);
var out = {};
common.ok(fresh.getsockname(out) < 0);
common.deepEqual(out, {});
common.equal(fresh.bind('not-an-address', 0), uv.UV_EINVAL);

// A connect that cannot start never completes.
var req = new tcp_wrap.TCPConnectWrap();
req.oncomplete = common.fail;
common.equal(fresh.connect(req, '1.2.3', 80), uv.UV_EINVAL);
fresh.close();

// Address objects, in host byte order, for both families.
[['bind', '127.0.0.1', 'IPv4'], ['bind6', '::1', 'IPv6']].forEach(function(c) {
  var h = new TCP();
  common.equal(h[c[0]](c[1], 0), 0);
  var a = {};
  common.equal(h.getsockname(a), 0);
  common.deepEqual(Object.keys(a), ['address', 'family', 'port']);
  common.equal(a.address, c[1]);
  common.equal(a.family, c[2]);
  common.ok(a.port > 0 && a.port < 65536);
  common.ok(h.fd > 2);
  h.close();
});

// A listening handle and a client: onconnection hands over a new TCP handle, and the
// connect request completes with (0, handle, req, true, true).
var server = new TCP();
common.equal(server.bind('127.0.0.1', 0), 0);
common.equal(server.listen(16), 0);
var addr = {};
server.getsockname(addr);
server.onconnection = common.mustCall(function(status, client) {
  common.equal(status, 0);
  common.ok(client instanceof TCP);
  var peer = {};
  common.equal(client.getpeername(peer), 0);
  common.equal(peer.address, '127.0.0.1');
  client.close();
  server.close(common.mustCall());
});
var client = new TCP();
var creq = new tcp_wrap.TCPConnectWrap();
creq.oncomplete = common.mustCall(function(status, handle, r, readable, writable) {
  common.equal(status, 0);
  common.equal(handle, client);
  common.equal(r, creq);
  common.equal(readable, true);
  common.equal(writable, true);
  common.equal(client.setNoDelay(true), 0);
  common.equal(client.setKeepAlive(true, 30), 0);
  common.equal(client.setKeepAlive(false, 0), 0);
  client.close();
  // A closed handle answers with a status, not a crash.
  common.ok(client.setNoDelay(true) < 0);
  common.ok(client.getpeername({}) < 0);
});
common.equal(client.connect(creq, '127.0.0.1', addr.port), 0);

// A pipe connect to a missing path starts, then fails with both directions false.
var pipe = new Pipe(false);
var preq = new pipe_wrap.PipeConnectWrap();
preq.oncomplete = common.mustCall(function(status, handle, r, readable, writable) {
  common.equal(status, uv.UV_ENOENT);
  common.equal(readable, false);
  common.equal(writable, false);
  pipe.close();
});
common.equal(pipe.connect(preq, path.join(common.tmpDir, 'no-such-dir', 'socket')), 0);

var bad = new Pipe(false);
var err = common.throws(function() { bad.open(-1); }, /EBADF/);
common.equal(err.code, 'EBADF');
common.equal(err.syscall, 'uv_pipe_open');
bad.close();

// Handles of classes that have no such methods. (TCP handles can block: standard output on
// a socket writes at once.)
common.equal(typeof Pipe.prototype.writev, 'undefined');
common.equal(typeof TCP.prototype.setBlocking, 'function');
common.equal(typeof Pipe.prototype.setSimultaneousAccepts, 'undefined');

// What kind of handle a descriptor is.
var tty_wrap = process.binding('tty_wrap');
var tcpHandle = new TCP();
tcpHandle.bind('127.0.0.1', 0);
var pipeHandle = new Pipe(false);
common.equal(pipeHandle.bind(require('../fs/scratch').file('guess.sock')), 0);
common.equal(tty_wrap.guessHandleType(tcpHandle.fd), 'TCP');
common.equal(tty_wrap.guessHandleType(pipeHandle.fd), 'PIPE');
tcpHandle.close();
pipeHandle.close();
common.equal(tcpHandle.fd, -1);
common.equal(tty_wrap.guessHandleType(1000), 'UNKNOWN');
common.equal(tty_wrap.isTTY(1000), false);
common.equal(typeof tty_wrap.TTY.prototype.ref, 'undefined');
// A terminal handle on a descriptor that is no stream at all is refused, not half made.
var ttyError = common.throws(function() { new tty_wrap.TTY(1000, false); }, /EINVAL/);
common.equal(ttyError.syscall, 'uv_tty_init');
common.throws(function() { require('tty').WriteStream(1000); }, /EINVAL/);
common.equal(typeof tty_wrap.TTY.prototype.shutdown, 'undefined');
