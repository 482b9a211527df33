// Idle timeouts: a quiet socket hears 'timeout' and stays open until the listener acts;
// setTimeout(0) turns the timeout off and takes its callback back; timers never keep the
// process alive on their own.
'use strict';
var common = require('../../common');
var net = require('net');

var server = net.createServer(function(socket) {
  socket.setTimeout(50);
  socket.on('timeout', common.mustCall(function() {
    common.equal(socket.destroyed, false);
    socket.end();
  }));
  socket.resume();
});
server.listen(0, '127.0.0.1', function() {
  var client = net.connect(server.address().port, '127.0.0.1');
  var removed = common.mustCall(null, 0);
  client.setTimeout(20, removed);
  client.setTimeout(0, removed);
  common.equal(client.listeners('timeout').length, 0);
  client.on('end', common.mustCall(function() {
    server.close();
  }));
  client.resume();
});

// An idle socket whose timeout is longer than the rest of the test does not hold the process.
var idle = net.createServer(function(socket) {
  socket.setTimeout(60000, common.fail);
  socket.unref();
});
idle.listen(0, '127.0.0.1', function() {
  var c = net.connect(idle.address().port, '127.0.0.1', function() {
    c.setTimeout(60000, common.fail);
    c.unref();
    idle.unref();
  });
});
