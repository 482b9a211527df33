// The pieces a cluster master and its workers use: handles made and bound apart from any
// socket, and a socket that adopts such a handle instead of binding its own.
'use strict';
var common = require('../../common');
var dgram = require('dgram');
var UDP = process.binding('udp_wrap').UDP;

// Handles are never opened on a descriptor.
common.throws(function() { dgram._createSocketHandle('127.0.0.1', 0, 'udp4', 3); }, /./,
              require('assert').AssertionError);

// Without a port or an address nothing is bound.
var unbound = dgram._createSocketHandle('', 0, 'udp4');
common.ok(unbound instanceof UDP);
common.equal(unbound.fd, -1);  // no socket yet
unbound.close();

var handle = dgram._createSocketHandle('127.0.0.1', 0, 'udp4', -1);
common.ok(handle instanceof UDP);
var address = {};
common.equal(handle.getsockname(address), 0);
common.equal(address.address, '127.0.0.1');
common.ok(handle.fd > 0);

// The port is taken now: the number of the error comes back and the handle is closed.
common.equal(dgram._createSocketHandle('127.0.0.1', address.port, 'udp4', -1),
             process.binding('uv').UV_EADDRINUSE);

var six = dgram._createSocketHandle('::1', 0, 'udp6', -1);
var address6 = {};
common.equal(six.getsockname(address6), 0);
common.equal(address6.family, 'IPv6');
six.close();

// A socket bound to the handle receives on its port and sends through it.
var socket = dgram.createSocket('udp4');
socket.bind(handle, common.mustCall(function() {
  common.equal(socket._handle, handle);
  common.equal(handle.owner, socket);
  common.deepEqual(socket.address(), address);
  var peer = dgram.createSocket('udp4', common.mustCall(function(msg, rinfo) {
    common.equal(msg.toString(), 'ping');
    common.equal(rinfo.port, address.port);
    peer.close();
    socket.close();
  }));
  peer.bind(0, '127.0.0.1', function() {
    socket.on('message', common.mustCall(function(msg, rinfo) {
      common.equal(msg.toString(), 'hello');
      socket.send(new Buffer('ping'), 0, 4, rinfo.port, '127.0.0.1');
    }));
    peer.send(new Buffer('hello'), 0, 5, address.port, '127.0.0.1');
  });
}));
