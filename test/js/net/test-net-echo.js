// Echo round trips of several sizes over IPv4, IPv6 and a local socket: every byte comes
// back in order.
'use strict';
var common = require('../../common');
var net = require('net');

function pattern(size, seed) {
  var b = new Buffer(size);
  var x = seed;
  for (var i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) & 0x7fffffff;
    b[i] = x >>> 16;
  }
  return b;
}

// Adler-32, order-sensitive.
function checksum(buffers) {
  var a = 1, b = 0;
  buffers.forEach(function(buf) {
    for (var i = 0; i < buf.length; i++) {
      a = (a + buf[i]) % 65521;
      b = (b + a) % 65521;
    }
  });
  return (b << 16 | a) >>> 0;
}

// Closing the server removes the socket file. It lives in a fresh directory: a file left by
// a killed run under the same process id would make the first listen fail.
var pipePath = require('../fs/scratch').file('echo.sock');

var transports = [
  { name: 'IPv4', listen: [0, '127.0.0.1'], connect: function(s) { return [s.address().port, '127.0.0.1']; } },
  { name: 'IPv6', listen: [0, '::1'], connect: function(s) { return { port: s.address().port, host: '::1' }; } },
  { name: 'pipe', listen: [pipePath], connect: function() { return [pipePath]; } }
];
var sizes = [1, 64 * 1024, 16 * 1024 * 1024];

var cases = [];
transports.forEach(function(t) {
  sizes.forEach(function(size) { cases.push({ transport: t, size: size }); });
});

function run(i) {
  if (i === cases.length) return;
  var c = cases[i];
  var label = c.transport.name + ' ' + c.size;
  var data = pattern(c.size, i + 1);
  var server = net.createServer(function(socket) {
    socket.pipe(socket);
  });
  server.listen.apply(server, c.transport.listen.concat(function() {
    var args = c.transport.connect(server);
    var client = net.connect.apply(net, [].concat(args));
    var received = [];
    var length = 0;
    client.on('connect', function() {
      client.end(data);
    });
    client.on('data', function(d) {
      received.push(d);
      length += d.length;
    });
    client.on('end', common.mustCall(function() {
      common.equal(length, c.size, label + ' length');
      common.equal(checksum(received), checksum([data]), label + ' checksum');
      common.equal(client.bytesRead, c.size, label + ' bytesRead');
      common.equal(client.bytesWritten, c.size, label + ' bytesWritten');
    }));
    client.on('close', common.mustCall(function(hadError) {
      common.equal(hadError, false, label);
      server.close(function() { run(i + 1); });
    }));
  }));
}
run(0);
