// Bad peers: garbage instead of a handshake, a client that leaves mid-handshake or never
// speaks, a ClientHello in one-byte pieces or of the largest record size, and renegotiation
// floods. Each ends in the described error and a closed socket, never a hang.
'use strict';
var common = require('../../common');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

var serverKinds = [
  { name: 'plain', options: {} },
  // A server with SNI contexts reads the ClientHello itself before OpenSSL does.
  { name: 'hello parser', options: {}, sni: true },
];

function makeServer(kind, extra) {
  var server = tls.createServer(Object.assign({ key: certs.server.key, cert: certs.server.cert },
                                              kind.options, extra));
  if (kind.sni) server.addContext('*.sni.test', { key: certs.other.key, cert: certs.other.cert });
  server.errors = [];
  server.on('clientError', function(err, socket) {
    server.errors.push(err);
    socket.destroy();
  });
  return server;
}

// The bytes our client sends first: one ClientHello record (or more for a long one).
function captureHello(options, cb) {
  var capture = net.createServer(function(s) {
    var bytes = new Buffer(0);
    s.on('data', function(d) {
      bytes = Buffer.concat([bytes, d]);
      var length = bytes.length >= 5 ? 5 + bytes.readUInt16BE(3) : Infinity;
      if (bytes.length >= length) {
        s.destroy();
        capture.close();
        cb(bytes);
      }
    });
  });
  capture.listen(0, '127.0.0.1', function() {
    var client = tls.connect(Object.assign({ port: capture.address().port, host: '127.0.0.1',
                                             servername: 'a.sni.test' }, options));
    client.on('error', function() {});
  });
}

// Writes `bytes` in pieces of `step` bytes, one piece per turn of the loop, and reports
// what came back until the server closed the connection.
function feed(port, bytes, step, cb) {
  var socket = net.connect(port, '127.0.0.1');
  var received = new Buffer(0);
  socket.on('data', function(d) { received = Buffer.concat([received, d]); });
  socket.on('error', function() {});
  socket.on('close', function() { cb(received); });
  var offset = 0;
  (function write() {
    if (offset >= bytes.length || socket.destroyed) return;
    socket.write(bytes.slice(offset, offset + step));
    offset += step;
    setImmediate(write);
  })();
  return socket;
}

serverKinds.forEach(function(kind) {
  // Garbage: an error from OpenSSL, and the connection is closed.
  steps.push(function() {
    var server = makeServer(kind);
    server.listen(0, '127.0.0.1', function() {
      feed(server.address().port, new Buffer('GET / HTTP/1.1\r\nHost: x\r\n\r\n'), 1000,
           function(received) {
        common.equal(server.errors.length, 1, kind.name);
        common.ok(/wrong version number|http request|packet length/.test(server.errors[0].message),
                  server.errors[0].message);
        server.close(next);
      });
    });
  });

  // A ClientHello one byte at a time: the handshake goes on (the ServerHello comes back).
  steps.push(function() {
    captureHello({}, function(hello) {
      var server = makeServer(kind);
      server.listen(0, '127.0.0.1', function() {
        var socket = feed(server.address().port, hello, 1, function(received) {
          common.equal(received[0], 22, kind.name + ': a handshake record came back');
          server.close(next);
        });
        socket.once('data', function() { socket.destroy(); });
      });
    });
  });

  // Half a ClientHello, then the client leaves: "socket hang up", nothing else.
  steps.push(function() {
    captureHello({}, function(hello) {
      var server = makeServer(kind);
      server.listen(0, '127.0.0.1', function() {
        var socket = feed(server.address().port, hello.slice(0, 60), 60, function() {
          setImmediate(function() {
            common.equal(server.errors.length, 1, kind.name);
            common.equal(server.errors[0].code, 'ECONNRESET');
            server.close(next);
          });
        });
        setTimeout(function() { socket.end(); }, 20);
      });
    });
  });

  // A ClientHello longer than a record: the first record is of the largest size.
  steps.push(function() {
    var names = [];
    for (var i = 0; i < 300; i++) names.push('protocol-name-number-' + i + new Array(40).join('x'));
    var server = makeServer(kind, { handshakeTimeout: 5000 });
    server.on('secureConnection', function(s) { s.end('done'); });
    server.listen(0, '127.0.0.1', function() {
      var client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                                 servername: 'localhost', ca: certs.ca, ALPNProtocols: names },
                               common.mustCall(function() {
        client.resume();
        client.on('end', function() { server.close(next); });
      }));
    });
  });
});

// A client that never finishes its handshake is cut off at the handshake timeout.
steps.push(function() {
  var server = makeServer(serverKinds[0], { handshakeTimeout: 100 });
  server.listen(0, '127.0.0.1', function() {
    var socket = net.connect(server.address().port, '127.0.0.1');
    socket.on('close', common.mustCall(function() {
      common.equal(server.errors.length, 1);
      common.equal(server.errors[0].message, 'TLS handshake timeout');
      server.close(next);
    }));
  });
});

// Renegotiation: the first handshake and three renegotiations pass, the next one is an
// attack and ends the connection.
steps.push(function() {
  var server = makeServer(serverKinds[0], { secureProtocol: 'TLSv1_2_method' });
  var serverErrors = [];
  server.on('secureConnection', function(s) {
    s.on('error', function(e) { serverErrors.push(e.message); });
  });
  server.listen(0, '127.0.0.1', function() {
    var client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                               servername: 'localhost', ca: certs.ca });
    var renegotiated = 0;
    client.on('error', function() {});
    client.once('secureConnect', function() {
      (function again() {
        if (client.destroyed) return;
        client.renegotiate({}, function(err) {
          if (err) return;
          renegotiated++;
          again();
        });
      })();
    });
    client.on('close', common.mustCall(function() {
      common.equal(renegotiated, 3);
      common.deepEqual(serverErrors, ['TLS session renegotiation attack detected.']);
      server.close(next);
    }));
  });
});

steps.push(common.mustCall(function() {}));
next();
