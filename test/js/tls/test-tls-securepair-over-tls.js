// TLS inside TLS: tls.connect with a TLS socket as `socket` runs a client secure pair over
// it, against a server pair inside the TLS server's socket. 1 MiB each way arrives intact;
// the inner certificate is checked like any TLS client checks it: a name that does not match
// fails the connection, or only marks it unauthorised when unauthorised peers are accepted.
'use strict';
var common = require('../../common');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var TOTAL = 1024 * 1024;

// An outer TLS server whose connections each carry an inner server pair with `inner` as
// its key and certificate (and `pairOptions`, when given); `onInner` gets each inner
// cleartext stream.
function outerServer(inner, onInner, cb, pairOptions) {
  var context = tls.createSecureContext(inner);
  var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert },
                                function(socket) {
    var pair = tls.createSecurePair(context, true, false, false, pairOptions);
    pair.on('error', function() {});
    onInner(legacy.pipe(pair, socket));
  });
  server.listen(0, '127.0.0.1', function() {
    var outer = tls.connect({ port: server.address().port, host: '127.0.0.1',
                              servername: 'localhost', ca: certs.ca }, function() {
      cb(server, outer);
    });
  });
}

var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

steps.push(function exchange() {
  var results = {};
  var innerServer;
  function check() {
    if (!results.clientGot || !results.serverGot || !results.clientSent || !results.serverSent)
      return;
    common.deepEqual(results.clientGot, [TOTAL, results.serverSent]);
    common.deepEqual(results.serverGot, [TOTAL, results.clientSent]);
    inner.end();
  }
  var inner;
  outerServer(certs.server, function(cleartext) {
    innerServer = cleartext;
    peers.send(cleartext, TOTAL, 3, function(d) { results.serverSent = d; check(); });
    peers.receive(cleartext, TOTAL, function(n, d) { results.serverGot = [n, d]; check(); });
    cleartext.on('end', function() { cleartext.end(); });
  }, function(server, outer) {
    inner = tls.connect({ socket: outer, servername: 'localhost', ca: certs.ca },
                        common.mustCall(function() {
      common.ok(inner.authorized, 'authorized: ' + inner.authorizationError);
      common.equal(inner.getPeerCertificate().subject.CN, 'localhost');
      peers.send(inner, TOTAL, 5, function(d) { results.clientSent = d; check(); });
    }));
    peers.receive(inner, TOTAL, function(n, d) { results.clientGot = [n, d]; check(); });
    outer.on('close', common.mustCall(function() {
      server.close();
      next();
    }));
  });
});

// The inner server presents a certificate for another host.
[true, false].forEach(function(reject) {
  steps.push(function wrongName() {
    outerServer(certs.other, function() {}, function(server, outer) {
      var inner = tls.connect({ socket: outer, servername: 'localhost', ca: certs.ca,
                                rejectUnauthorized: reject });
      if (reject) {
        inner.on('secureConnect', common.fail);
        inner.on('error', common.mustCall(function(err) {
          common.ok(/altnames/.test(err.message), err.message);
        }));
      } else {
        inner.on('secureConnect', common.mustCall(function() {
          common.equal(inner.authorized, false);
          common.ok(/altnames/.test(inner.authorizationError), inner.authorizationError);
          inner.destroy();
        }));
      }
      outer.on('close', common.mustCall(function() {
        server.close();
        next();
      }));
    });
  });
});

// The inner connection agrees on a protocol by NPN, which needs TLS 1.2.
steps.push(function npn() {
  var inner;
  var serverPair;
  outerServer({ key: certs.server.key, cert: certs.server.cert, secureProtocol: 'TLSv1_2_method' },
              function(cleartext) {
    serverPair = cleartext.pair;
    cleartext.end('hi');
  }, function(server, outer) {
    inner = tls.connect({ socket: outer, servername: 'localhost', ca: certs.ca,
                          NPNProtocols: ['c', 'b'] });
    inner.on('secureConnect', common.mustCall(function() {
      common.equal(inner.pair.npnProtocol, 'b');
    }));
    inner.resume();
    outer.on('close', common.mustCall(function() {
      common.equal(serverPair.npnProtocol, 'b');
      server.close();
      next();
    }));
    inner.on('end', function() { outer.end(); });
  }, { NPNProtocols: ['a', 'b'] });
});

next();
