// Two secure pairs, a client and a server, whose encrypted streams feed each other directly.
'use strict';
var peers = require('./peers');
var tls = require('tls');

exports.connect = function(options) {
  options = options || {};
  var certs = peers.certs();
  var serverContext = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
  var clientContext = tls.createSecureContext({ ca: certs.ca });
  var server = tls.createSecurePair(serverContext, true, false, false);
  var client = tls.createSecurePair(clientContext, false, true, true,
                                    { servername: 'localhost' });
  if (!options.unlinked) {
    client.encrypted.pipe(server.encrypted);
    server.encrypted.pipe(client.encrypted);
  }
  return { client: client, server: server };
};

// Calls cb once both pairs finished their handshakes.
exports.whenSecure = function(pairs, cb) {
  var left = 2;
  function done() {
    if (--left === 0) cb();
  }
  pairs.client.once('secure', done);
  pairs.server.once('secure', done);
};
