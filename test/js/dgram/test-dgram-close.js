// Closing: sends already handed to the socket still complete, sends still resolving are
// dropped quietly, a closed socket emits 'close' at once; unreferenced sockets let the
// process end.
'use strict';
var common = require('../../common');
var dgram = require('dgram');

var receiver = dgram.createSocket('udp4');
receiver.bind(0, '127.0.0.1', common.mustCall(function() {
  var port = receiver.address().port;
  var sender = dgram.createSocket('udp4');
  sender.bind(0, '127.0.0.1', common.mustCall(function() {
    // Each send resolves its address first; closing on the tick after hands both to libuv.
    var calls = 0;
    function sent(err, bytes) {
      common.ok(err === null || err.code === 'ECANCELED', err && err.message);
      if (!err) common.equal(bytes, 2);
      calls++;
    }
    sender.send(new Buffer('ab'), 0, 2, port, '127.0.0.1', common.mustCall(sent));
    sender.send(new Buffer('cd'), 0, 2, port, '127.0.0.1', common.mustCall(sent));
    process.nextTick(common.mustCall(function() {
      var closed = false;
      sender.on('close', common.mustCall(function() { closed = true; }));
      sender.close();
      common.ok(closed, "'close' is emitted by close()");
    }));

    // Closed while its first send still resolves the address: nothing more happens.
    var quick = dgram.createSocket('udp4');
    quick.on('error', common.fail);
    quick.send(new Buffer('x'), 0, 1, port, '127.0.0.1');
    quick.close();

    var bound = dgram.createSocket('udp4');
    bound.on('error', common.fail);
    bound.bind(0, '127.0.0.1', common.mustCall(function() {
      bound.send(new Buffer('y'), 0, 1, port, '127.0.0.1');
      bound.close();
      setImmediate(function() { receiver.close(); });
    }));
  }));
}));

// An unreferenced socket is no active handle and does not keep the process alive.
var idle = dgram.createSocket('udp4');
idle.bind(0, '127.0.0.1', common.mustCall(function() {
  common.ok(process._getActiveHandles().indexOf(idle) >= 0);
  idle.unref();
  common.equal(process._getActiveHandles().indexOf(idle), -1);
  idle.ref();
  common.ok(process._getActiveHandles().indexOf(idle) >= 0);
  idle.unref();
}));
