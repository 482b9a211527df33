// What sockets refuse: unknown types, bad send arguments, a second bind, bad option values,
// and every method once the socket is closed.
'use strict';
var common = require('../../common');
var dgram = require('dgram');

common.throws(function() { dgram.createSocket('udp5'); },
              'Bad socket type specified. Valid types are: udp4, udp6');
common.throws(function() { dgram.createSocket({ type: 'tcp' }); },
              'Bad socket type specified. Valid types are: udp4, udp6');
common.throws(function() { dgram.createSocket('unix_dgram'); },
              'unix_dgram sockets are not supported any more.');

var socket = dgram.createSocket('udp4');
var buf = new Buffer(4);
// [arguments of send, message, error type]
var bad = [
  [[5, 0, 1, 9, '127.0.0.1'], 'First argument must be a buffer or string.', TypeError],
  [[{ length: 1 }, 0, 1, 9, '127.0.0.1'], 'First argument must be a buffer or string.', TypeError],
  [[buf, -1, 1, 9, '127.0.0.1'], 'Offset should be >= 0', RangeError],
  [[buf, 4, 1, 9, '127.0.0.1'], 'Offset into buffer too large', RangeError],
  [[buf, 5, 0, 9, '127.0.0.1'], 'Offset into buffer too large', RangeError],
  [[buf, 0, -1, 9, '127.0.0.1'], 'Length should be >= 0', RangeError],
  [[buf, 1, 4, 9, '127.0.0.1'], 'Offset + length beyond buffer length', RangeError],
  [[buf, 0, 5, 9, '127.0.0.1'], 'Offset + length beyond buffer length', RangeError],
  [[buf, 0, 1, 0, '127.0.0.1'], 'Port should be > 0 and < 65536', RangeError],
  [[buf, 0, 1, 65536, '127.0.0.1'], 'Port should be > 0 and < 65536', RangeError],
  [[buf, 0, 1, -5, '127.0.0.1'], 'Port should be > 0 and < 65536', RangeError],
  [[buf, 0, 1, 'x', '127.0.0.1'], 'Port should be > 0 and < 65536', RangeError]
];
bad.forEach(function(c) {
  common.throws(function() { socket.send.apply(socket, c[0]); }, c[1], c[2]);
});
// None of these bound the socket.
common.equal(socket._bindState, 0);

common.throws(function() { socket.sendto(buf, '0', 1, 9, '127.0.0.1'); },
              'send takes offset and length as args 2 and 3');
common.throws(function() { socket.sendto(buf, 0, 1, 9); },
              'udp4 sockets must send to port, address');

['setTTL', 'setMulticastTTL'].forEach(function(name) {
  common.throws(function() { socket[name]('64'); }, 'Argument must be a number', TypeError);
});

socket.bind(0, '127.0.0.1', common.mustCall(function() {
  common.throws(function() { socket.bind(0); }, 'Socket is already bound');

  // Values libuv refuses become errno errors named after the method.
  var err = common.throws(function() { socket.setTTL(0); }, 'setTTL EINVAL');
  common.equal(err.syscall, 'setTTL');
  common.throws(function() { socket.setMulticastTTL(256); }, 'setMulticastTTL EINVAL');
  common.equal(socket.setTTL(64), 64);
  common.equal(socket.setMulticastTTL(4), 4);
  common.equal(socket.setMulticastLoopback(false), false);
  socket.setBroadcast(true);
  socket.setBroadcast(false);

  // Memberships on the loopback interface only: nothing leaves the machine.
  common.throws(function() { socket.addMembership(); }, 'multicast address must be specified');
  common.throws(function() { socket.dropMembership(''); }, 'multicast address must be specified');
  err = common.throws(function() { socket.addMembership('no-group', '127.0.0.1'); },
                      'addMembership EINVAL');
  common.equal(err.code, 'EINVAL');
  socket.addMembership('239.255.0.1', '127.0.0.1');
  socket.dropMembership('239.255.0.1', '127.0.0.1');
  common.throws(function() { socket.dropMembership('239.255.0.1', '127.0.0.1'); },
                'dropMembership EADDRNOTAVAIL');

  socket.on('close', common.mustCall());
  socket.close();
  common.equal(socket._handle, null);

  var closed = [
    function() { socket.close(); },
    function() { socket.bind(0); },
    function() { socket.send(buf, 0, 1, 9, '127.0.0.1'); },
    function() { socket.address(); },
    function() { socket.setTTL(1); },
    function() { socket.setMulticastTTL(1); },
    function() { socket.setMulticastLoopback(true); },
    function() { socket.setBroadcast(true); },
    function() { socket.addMembership('239.255.0.1', '127.0.0.1'); },
    function() { socket.dropMembership('239.255.0.1', '127.0.0.1'); }
  ];
  closed.forEach(function(fn) { common.throws(fn, 'Not running'); });
  // Without a handle these have nothing to do.
  socket.ref();
  socket.unref();
}));
