// 16 MiB each way at once over one TLS connection, in writes of uneven sizes; both sides
// check what arrived against the digest of what was sent, and the client ends the connection
// once everything has arrived both ways.
'use strict';
var common = require('../../common');
var crypto = require('crypto');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var TOTAL = 16 * 1024 * 1024;

// Writes TOTAL pseudo-random bytes in chunks of varying size; calls back with the digest of
// what it wrote.
function send(socket, seed, cb) {
  var hash = crypto.createHash('sha256');
  var sent = 0;
  var size = 1;
  (function write() {
    while (sent < TOTAL) {
      size = (size * 7 + seed) % 70000 + 1;
      var n = Math.min(size, TOTAL - sent);
      var chunk = crypto.pseudoRandomBytes(n);
      hash.update(chunk);
      sent += n;
      if (!socket.write(chunk)) return socket.once('drain', write);
    }
    cb(hash.digest('hex'));
  })();
}

function receive(socket, cb) {
  var hash = crypto.createHash('sha256');
  var received = 0;
  socket.on('data', function(d) {
    received += d.length;
    hash.update(d);
    if (received >= TOTAL) cb(received, hash.digest('hex'));
  });
}

var results = {};
function check() {
  if (!results.serverGot || !results.clientGot || !results.serverSent || !results.clientSent)
    return;
  common.deepEqual(results.serverGot, [TOTAL, results.clientSent]);
  common.deepEqual(results.clientGot, [TOTAL, results.serverSent]);
  client.end();
  server.close();
}

var client;
var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert }, function(s) {
  receive(s, function(n, digest) {
    results.serverGot = [n, digest];
    check();
  });
  send(s, 3, function(digest) {
    results.serverSent = digest;
    check();
  });
});
server.listen(0, '127.0.0.1', function() {
  client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                         servername: 'localhost', ca: certs.ca },
                           function() {
    send(client, 5, function(digest) {
      results.clientSent = digest;
      check();
    });
  });
  receive(client, common.mustCall(function(n, digest) {
    results.clientGot = [n, digest];
    check();
  }));
});
