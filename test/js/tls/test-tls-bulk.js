// 16 MiB each way at once over one TLS connection, in writes of uneven sizes; both sides
// check what arrived against the digest of what was sent, and the client ends the connection
// once everything has arrived both ways.
'use strict';
var common = require('../../common');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var TOTAL = 16 * 1024 * 1024;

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
  peers.receive(s, TOTAL, function(n, digest) {
    results.serverGot = [n, digest];
    check();
  });
  peers.send(s, TOTAL, 3, function(digest) {
    results.serverSent = digest;
    check();
  });
});
server.listen(0, '127.0.0.1', function() {
  client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                         servername: 'localhost', ca: certs.ca },
                           function() {
    peers.send(client, TOTAL, 5, function(digest) {
      results.clientSent = digest;
      check();
    });
  });
  peers.receive(client, TOTAL, common.mustCall(function(n, digest) {
    results.clientGot = [n, digest];
    check();
  }));
});
