// Datagrams of no bytes, one byte and 60 KiB, whole and as a slice of a larger buffer, over
// IPv4 and IPv6 loopback: the bytes, the sender's address and the send callbacks.
'use strict';
var common = require('../../common');
var dgram = require('dgram');

function pattern(size) {
  var b = new Buffer(size);
  for (var i = 0; i < size; i++) b[i] = (i * 7 + 3) & 0xff;
  return b;
}

var big = pattern(60 * 1024 + 10);
// [description, buffer, offset, length]
var datagrams = [
  ['empty', new Buffer(0), 0, 0],
  ['one byte', new Buffer([0x5a]), 0, 1],
  ['60 KiB', big, 0, 60 * 1024],
  ['60 KiB slice', big, 10, 60 * 1024],
  ['middle byte', big, 500, 1],
  ['nothing at the end', big, big.length, 0]
];

[['udp4', '127.0.0.1', 'IPv4'], ['udp6', '::1', 'IPv6']].forEach(function(family) {
  var receiver = dgram.createSocket(family[0]);
  var sender = dgram.createSocket(family[0]);
  var received = 0;

  receiver.on('message', common.mustCall(function(msg, rinfo) {
    var d = datagrams[received++];
    var what = family[0] + ' ' + d[0];
    common.ok(Buffer.isBuffer(msg), what);
    common.equal(msg.length, d[3], what);
    common.ok(msg.equals(d[1].slice(d[2], d[2] + d[3])), what + ': bytes differ');
    common.equal(rinfo.address, family[1], what);
    common.equal(rinfo.family, family[2], what);
    common.equal(rinfo.port, sender.address().port, what);
    common.equal(rinfo.size, d[3], what);
    if (received === datagrams.length) {
      receiver.close();
      sender.close();
    }
  }, datagrams.length));

  receiver.bind(0, family[1], common.mustCall(function() {
    var port = receiver.address().port;
    // One at a time, so that the order is kept.
    (function next(i) {
      if (i === datagrams.length) return;
      var d = datagrams[i];
      sender.send(d[1], d[2], d[3], port, family[1], common.mustCall(function(err, bytes) {
        common.equal(err, null);
        common.equal(bytes, d[3]);
        next(i + 1);
      }));
    })(0);
  }));
});

// Without an address (or with an empty one) a datagram goes to this host.
var here = dgram.createSocket('udp4');
var missing = [undefined, null, ''];
var arrived = 0;
here.on('message', common.mustCall(function(msg) {
  common.equal(msg.toString(), 'here');
  if (++arrived === missing.length) here.close();
}, missing.length));
here.bind(0, '127.0.0.1', function() {
  var s = dgram.createSocket('udp4');
  (function next(i) {
    if (i === missing.length) return s.close();
    var port = here.address().port;
    s.send(new Buffer('here'), 0, 4, port, missing[i], common.mustCall(function(err) {
      common.equal(err, null);
      next(i + 1);
    }));
  })(0);
});

// A string is sent as its UTF-8 bytes.
var r = dgram.createSocket('udp4', common.mustCall(function(msg) {
  common.equal(msg.toString(), 'h\u00e9llo');
  r.close();
}));
r.bind(0, '127.0.0.1', function() {
  var s = dgram.createSocket('udp4');
  s.send('h\u00e9llo', 0, 6, r.address().port, '127.0.0.1', common.mustCall(function(err) {
    common.equal(err, null);
    s.close();
  }));
});
