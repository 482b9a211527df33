// Secure pairs piped to plain TCP sockets carry 16 MiB each way at once, checked by digest:
// a client pair against a TLS server, and a server pair against a TLS client. Once all has
// arrived the pair's side ends, and both ends close. The shared read slab is made small, so
// that it is replaced every few reads, at every offset, while pushed data still points into
// the old one.
'use strict';
var common = require('../../common');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var TOTAL = 16 * 1024 * 1024;
tls.SLAB_BUFFER_SIZE = 40000;

// Both ends send and receive; `pairSide` ends once everything arrived both ways.
function exchange(pairSide, otherSide, done) {
  var results = {};
  function check() {
    if (!results.pairGot || !results.otherGot || !results.pairSent || !results.otherSent)
      return;
    common.deepEqual(results.pairGot, [TOTAL, results.otherSent]);
    common.deepEqual(results.otherGot, [TOTAL, results.pairSent]);
    pairSide.end();
  }
  peers.send(pairSide, TOTAL, 5, function(digest) { results.pairSent = digest; check(); });
  peers.send(otherSide, TOTAL, 3, function(digest) { results.otherSent = digest; check(); });
  peers.receive(pairSide, TOTAL, function(n, digest) { results.pairGot = [n, digest]; check(); });
  peers.receive(otherSide, TOTAL, function(n, digest) {
    results.otherGot = [n, digest];
    check();
  });
  var closed = 0;
  function onClose() {
    if (++closed === 2) done();
  }
  otherSide.on('end', function() { otherSide.end(); });
  otherSide.on('close', common.mustCall(onClose));
  pairSide.on('end', common.mustCall());
  pairSide.on('close', common.mustCall(onClose));
}

var cases = [
  function clientPair(next) {
    var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert },
                                  function(socket) {
      exchange(cleartext, socket, function() {
        server.close();
        next();
      });
    });
    var cleartext;
    server.listen(0, '127.0.0.1', function() {
      var pair = tls.createSecurePair(tls.createSecureContext({ ca: certs.ca }), false, true,
                                      true, { servername: 'localhost' });
      pair.on('secure', common.mustCall(function() {
        common.equal(pair.ssl.verifyError(), null);
        common.equal(pair.cleartext.getPeerCertificate().subject.CN, 'localhost');
      }));
      cleartext = legacy.pipe(pair, net.connect(server.address().port, '127.0.0.1'));
    });
  },
  function serverPair(next) {
    var context = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
    var server = net.createServer(function(socket) {
      var pair = tls.createSecurePair(context, true, false, false);
      var cleartext = legacy.pipe(pair, socket);
      pair.on('secure', common.mustCall(function() {
        common.equal(pair.servername, 'localhost');
      }));
      client.on('secureConnect', common.mustCall(function() {
        common.ok(client.authorized, 'authorized: ' + client.authorizationError);
        exchange(cleartext, client, function() {
          server.close();
          next();
        });
      }));
    });
    var client;
    server.listen(0, '127.0.0.1', function() {
      client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                             servername: 'localhost', ca: certs.ca });
    });
  }
];

(function next() {
  var step = cases.shift();
  if (step) step(next);
})();
