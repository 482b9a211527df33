// Argument forms of connect and the address predicates.
'use strict';
var common = require('../../common');
var net = require('net');

var norm = net._normalizeConnectArgs;
var cb = function() {};
var cases = [
  [[80], [{ port: 80 }]],
  [[80, 'example.org'], [{ port: 80, host: 'example.org' }]],
  [[80, cb], [{ port: 80 }, cb]],
  [['80'], [{ port: '80' }]],
  [['/tmp/sock', cb], [{ path: '/tmp/sock' }, cb]],
  [[{ port: 1, host: 'h' }, cb], [{ port: 1, host: 'h' }, cb]]
];
cases.forEach(function(c) {
  var got = norm(c[0]);
  common.equal(got.length, c[1].length, JSON.stringify(c[0]));
  common.deepEqual(got[0], c[1][0], JSON.stringify(c[0]));
  common.equal(got[1], c[1][1]);
});

var ips = [
  ['127.0.0.1', 4], ['::1', 6], ['x', 0], ['', 0], ['1.2.3', 0], ['::ffff:1.2.3.4', 6],
  ['256.1.1.1', 0]
];
ips.forEach(function(c) {
  common.equal(net.isIP(c[0]), c[1], c[0]);
  common.equal(net.isIPv4(c[0]), c[1] === 4, c[0]);
  common.equal(net.isIPv6(c[0]), c[1] === 6, c[0]);
});

// A string port is a port, not a pipe; hexadecimal text counts.
var server = net.createServer(function(s) { s.end(); });
server.listen(0, '127.0.0.1', function() {
  var port = server.address().port;
  var hex = '0x' + port.toString(16);
  var s = net.connect(hex, '127.0.0.1', common.mustCall(function() {
    common.equal(s.remotePort, port);
    common.equal(s.remoteAddress, '127.0.0.1');
    common.equal(s.remoteFamily, 'IPv4');
    common.equal(s.localAddress, '127.0.0.1');
    common.equal(typeof s.localPort, 'number');
    common.deepEqual(s.address(), { address: '127.0.0.1', family: 'IPv4', port: s.localPort });
    common.equal(s.readyState, 'open');
    s.destroy();
    server.close();
  }));
  common.equal(s.readyState, 'opening');
});

// Without a handle a socket has no addresses.
var bare = new net.Socket();
common.deepEqual(bare.address(), {});
common.equal(bare.remoteAddress, undefined);
common.equal(bare.bufferSize, undefined);
common.equal(bare.readyState, 'closed');

// Written before the connection is up: held, counted, and delivered after 'connect'.
var early = net.createServer(function(s) {
  var got = '';
  s.setEncoding('utf8');
  s.on('data', function(d) { got += d; });
  s.on('end', common.mustCall(function() {
    common.equal(got, 'early bird');
    early.close();
  }));
});
early.listen(0, '127.0.0.1', function() {
  var c = net.connect(early.address().port, '127.0.0.1');
  c.write('early ', common.mustCall(function() {
    common.equal(c.readyState, 'open');
  }));
  c.write('bird', 'ascii');
  common.equal(c.bytesWritten, 10);
  common.equal(c.readyState, 'opening');
  c.end(common.mustCall(function() {
    common.equal(c.bytesWritten, 10);
  }));
});
