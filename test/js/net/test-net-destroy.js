// Destroying sockets in the middle of things: during a large write, before connecting, and
// twice; 'close' reports whether an error caused it.
'use strict';
var common = require('../../common');
var net = require('net');

var big = new Buffer(32 * 1024 * 1024);
big.fill(7);

var server = net.createServer(function(socket) {
  // Read a little, then destroy while the peer is still writing.
  socket.once('data', function() {
    socket.destroy();
    common.equal(socket.destroyed, true);
    common.equal(socket.readyState, 'closed');
    socket.destroy();  // a second call does nothing
  });
  socket.on('close', common.mustCall(function(hadError) {
    common.equal(hadError, false);
  }));
});
server.listen(0, '127.0.0.1', function() {
  var client = net.connect(server.address().port, '127.0.0.1');
  client.write(big);
  client.on('error', common.mustCall(function(err) {
    // The reset shows on whichever side of the socket notices it first.
    common.ok(err.code === 'ECONNRESET' || err.code === 'EPIPE', err.code);
    common.ok(err.syscall === 'write' || err.syscall === 'read', err.syscall);
  }));
  client.on('close', common.mustCall(function(hadError) {
    common.equal(hadError, true);
    server.close();
  }));

  // Our own socket, destroyed during its own pending write: no error, close without error.
  var own = net.connect(server.address().port, '127.0.0.1', function() {
    own.write(big);
    common.ok(own.bufferSize > 0);
    own.destroy();
    common.equal(own.bufferSize, undefined);
  });
  own.on('error', common.fail);
  own.on('close', common.mustCall(function(hadError) {
    common.equal(hadError, false);
  }));
});

// Destroyed while connecting: the connection is never reported.
var early = net.connect(1, '127.0.0.1');
early.on('connect', common.fail);
early.on('error', common.fail);
early.destroy();
early.on('close', common.mustCall());

// Writing on a socket that never had a handle.
var nothing = new net.Socket();
nothing.on('error', common.mustCall(function(err) {
  common.equal(err.message, 'This socket is closed.');
}));
nothing.write('x', common.mustCall(function(err) {
  common.equal(err.message, 'This socket is closed.');
}));
