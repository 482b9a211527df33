// Binding in every form: implicit on the first send (with the sends made meanwhile kept in
// order), explicit with a port, address, options or names, on IPv6, and binds that fail.
'use strict';
var common = require('../../common');
var dgram = require('dgram');

var receiver = dgram.createSocket('udp4');
var got = [];
receiver.on('message', function(msg, rinfo) {
  got.push(msg.toString());
  if (got.length < 3) return;
  common.deepEqual(got, ['first', 'second', 'third']);
  receiver.close();
});

receiver.bind(0, '127.0.0.1', common.mustCall(function() {
  var port = receiver.address().port;

  // A fresh socket binds itself to a random port before sending.
  var sender = dgram.createSocket('udp4');
  var listening = false;
  sender.on('listening', common.mustCall(function() {
    listening = true;
    var address = sender.address();
    common.equal(address.address, '0.0.0.0');
    common.ok(address.port > 0);
  }));
  sender.send(new Buffer('first'), 0, 5, port, '127.0.0.1', common.mustCall(function(err) {
    common.equal(err, null);
    common.ok(listening);
  }));
  sender.send(new Buffer('second'), 0, 6, port, '127.0.0.1');
  sender.send(new Buffer('third'), 0, 5, port, '127.0.0.1', common.mustCall(function() {
    sender.close();
  }));
  common.throws(function() { sender.bind(0); }, 'Socket is already bound');
}));

// [arguments of bind (a callback is added), expected address]
var forms = [
  [[], '0.0.0.0'],
  [[0], '0.0.0.0'],
  [[0, '127.0.0.1'], '127.0.0.1'],
  [[0, 'localhost'], '127.0.0.1'],
  [[{ port: 0, address: '127.0.0.1' }], '127.0.0.1'],
  [[{}], '0.0.0.0'],
  // Every loopback address is local, and each writes its digits differently.
  [[0, '127.100.20.3'], '127.100.20.3'],
  [[0, '127.255.255.254'], '127.255.255.254'],
  [[0, '127.9.10.99'], '127.9.10.99'],
  [[0, '127.0.200.1'], '127.0.200.1']
];
forms.forEach(function(form) {
  var socket = dgram.createSocket('udp4');
  socket.bind.apply(socket, form[0].concat(common.mustCall(function() {
    common.equal(this, socket);
    common.equal(socket.address().address, form[1], JSON.stringify(form[0]));
    common.equal(socket.fd, -42);
    socket.close();
    common.equal(socket.fd, null);
  })));
});

// IPv6 sockets bind and send with the IPv6 calls.
var six = dgram.createSocket('udp6', common.mustCall(function(msg, rinfo) {
  common.equal(msg.toString(), 'six');
  common.equal(rinfo.family, 'IPv6');
  six.close();
}));
six.bind(0, '::1', common.mustCall(function() {
  var address = six.address();
  common.deepEqual([address.address, address.family], ['::1', 'IPv6']);
  var out = dgram.createSocket('udp6');
  out.send(new Buffer('six'), 0, 3, address.port, '::1', common.mustCall(function(err) {
    common.equal(err, null);
    // An IPv4 address is no destination for an IPv6 socket: the callback hears of it, no
    // 'error' is emitted, and without a callback nothing is said.
    out.send(new Buffer('x'), 0, 1, address.port, '127.0.0.1', common.mustCall(function(err) {
      common.equal(err.code, 'EINVAL');
      common.equal(err.syscall, 'send');
      out.send(new Buffer('x'), 0, 1, address.port, '127.0.0.1');
      setImmediate(function() { out.close(); });
    }));
  }));
  out.on('error', common.fail);
}));

// A port in use: the bind fails, the socket stays unbound and can bind again.
var holder = dgram.createSocket('udp4');
holder.bind(0, '127.0.0.1', common.mustCall(function() {
  var port = holder.address().port;
  var second = dgram.createSocket('udp4');
  second.once('error', common.mustCall(function(err) {
    common.equal(err.code, 'EADDRINUSE');
    common.equal(err.syscall, 'bind');
    common.equal(err.message, 'bind EADDRINUSE');
    common.equal(second._bindState, 0);
    second.bind(0, '127.0.0.1', common.mustCall(function() {
      common.ok(second.address().port !== port);
      second.close();
      holder.close();
    }));
  }));
  second.bind(port, '127.0.0.1');
}));

// With reuseAddr two sockets share a port.
var first = dgram.createSocket({ type: 'udp4', reuseAddr: true });
first.bind(0, '127.0.0.1', common.mustCall(function() {
  var other = dgram.createSocket({ type: 'udp4', reuseAddr: true });
  other.bind(first.address().port, '127.0.0.1', common.mustCall(function() {
    common.equal(other.address().port, first.address().port);
    other.close();
    first.close();
  }));
}));

// Names that do not resolve: the bind reports it and leaves the socket unbound; a send tells
// its callback and emits 'error'.
var unnamed = dgram.createSocket('udp4');
unnamed.on('error', common.mustCall(function(err) {
  common.equal(err.code, 'ENOTFOUND');
  common.equal(unnamed._bindState, 0);
  unnamed.close();
}));
unnamed.bind(0, 'no-such-host..invalid');

var lost = dgram.createSocket('udp4');
var told = false;
lost.on('error', common.mustCall(function(err) {
  common.ok(told);
  common.equal(err.code, 'ENOTFOUND');
  lost.close();
}));
lost.send(new Buffer('x'), 0, 1, 9, 'no-such-host..invalid', common.mustCall(function(err) {
  common.equal(err.code, 'ENOTFOUND');
  told = true;
}));
