// The extension hooks of secure pairs against TLS sockets: a server pair switching its
// context by the name the client asked for (answered by return or by callback), NPN in
// TLS 1.2 from either side, and OCSP stapling both ways.
'use strict';
var common = require('../../common');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var serverContext = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
var otherContext = tls.createSecureContext({ key: certs.other.key, cert: certs.other.cert });
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

// One connection from a TLS client to a server pair made with `pairOptions`; cb(client,
// pair) once the client has the server's reply. `hooks.pair` and `hooks.client` see each
// side as it is made.
function toServerPair(pairOptions, clientOptions, hooks, cb) {
  var pair;
  var server = net.createServer(function(socket) {
    pair = tls.createSecurePair(serverContext, true, false, false, pairOptions);
    if (hooks.pair) hooks.pair(pair);
    var cleartext = legacy.pipe(pair, socket);
    pair.on('secure', function() { cleartext.end('hi'); });
    pair.on('error', function(e) { common.fail(e.stack); });
  });
  server.listen(0, '127.0.0.1', function() {
    var client = tls.connect(Object.assign({ port: server.address().port, host: '127.0.0.1',
                                             rejectUnauthorized: false }, clientOptions));
    if (hooks.client) hooks.client(client);
    client.on('error', function(e) { common.fail(e.stack); });
    client.on('data', function() {});
    client.on('end', common.mustCall(function() {
      cb(client, pair);
      server.close(next);
    }));
  });
}

// One connection from a client pair made with `pairOptions` to a tls.Server; likewise
// `hooks.server` and `hooks.pair`.
function fromClientPair(serverOptions, pairOptions, hooks, cb) {
  var server = tls.createServer(Object.assign({ key: certs.server.key, cert: certs.server.cert },
                                              serverOptions), function(socket) {
    socket.end('hi');
  });
  if (hooks.server) hooks.server(server);
  server.listen(0, '127.0.0.1', function() {
    var pair = tls.createSecurePair(tls.createSecureContext({ ca: certs.ca }), false, true, true,
                                    Object.assign({ servername: 'localhost' }, pairOptions));
    var cleartext = legacy.pipe(pair, net.connect(server.address().port, '127.0.0.1'));
    if (hooks.pair) hooks.pair(pair);
    pair.on('error', function(e) { common.fail(e.stack); });
    cleartext.resume();
    cleartext.on('close', common.mustCall(function() {
      cb(pair);
      server.close(next);
    }));
  });
}

// Server name → the certificate the client sees.
var byReturn = function(name) { return name === 'other.example' ? otherContext : null; };
var byCallback = function(name, cb) { cb(null, name === 'other.example' ? otherContext : null); };
[[byReturn, 'other.example', 'other.example'], [byReturn, 'localhost', 'localhost'],
 [byCallback, 'other.example', 'other.example'], [byCallback, undefined, 'localhost']
].forEach(function(c) {
  steps.push(function() {
    var asked = [];
    function SNICallback(name, cb) {
      asked.push(name);
      return c[0](name, cb);
    }
    toServerPair({ SNICallback: SNICallback }, { servername: c[1] }, {}, function(client, pair) {
      common.equal(client.getPeerCertificate().subject.CN, c[2], String(c[1]));
      common.deepEqual(asked, c[1] ? [c[1]] : []);
      common.equal(pair.servername, c[1] || false);
    });
  });
});

steps.push(function npnServerPair() {
  toServerPair({ NPNProtocols: ['x', 'b'] },
               { NPNProtocols: ['c', 'b'], secureProtocol: 'TLSv1_2_method' }, {},
               function(client, pair) {
    common.equal(client.npnProtocol, 'b');
    common.equal(pair.npnProtocol, 'b');
  });
});

steps.push(function npnClientPair() {
  fromClientPair({ NPNProtocols: ['a', 'b'], secureProtocol: 'TLSv1_2_method' },
                 { NPNProtocols: ['c', 'a'] }, {}, function(pair) {
    common.equal(pair.npnProtocol, 'a');
  });
});

steps.push(function ocspFromServerPair() {
  var responses = [];
  toServerPair({}, { requestOCSP: true }, {
    pair: function(pair) { pair.ssl.setOCSPResponse(new Buffer('stapled')); },
    client: function(client) {
      client.on('OCSPResponse', function(r) { responses.push(r && r.toString()); });
    }
  }, function() {
    common.deepEqual(responses, ['stapled']);
  });
});

// What the server answers → what a client pair that asks hears.
[[new Buffer('answer'), 'answer'], [null, null]].forEach(function(c) {
  steps.push(function ocspToClientPair() {
    var responses = [];
    fromClientPair({ ca: certs.ca }, { requestOCSP: true }, {
      server: function(server) {
        server.on('OCSPRequest', function(cert, issuer, cb) { cb(null, c[0]); });
      },
      pair: function(pair) {
        pair.on('OCSPResponse', function(r) { responses.push(r && r.toString()); });
      }
    }, function() {
      common.deepEqual(responses, [c[1]]);
    });
  });
});

// A pair destroyed from inside a hook that runs during the handshake: the client sees the
// connection go, the process does not crash.
[{ name: 'SNICallback', options: function(destroy) {
  return { SNICallback: function() { destroy(); return otherContext; } };
} }, { name: 'newSession', options: function(destroy) {
  var cache = new (require('events').EventEmitter)();
  cache.on('newSession', destroy);
  return { server: cache };
} }].forEach(function(c) {
  steps.push(function() {
    var server = net.createServer(function(socket) {
      var pair = tls.createSecurePair(serverContext, true, false, false,
                                      c.options(common.mustCall(function() { pair.destroy(); })));
      legacy.pipe(pair, socket);
      pair.on('error', function() {});
    });
    server.listen(0, '127.0.0.1', function() {
      var client = tls.connect({ port: server.address().port, host: '127.0.0.1',
                                 servername: 'localhost', rejectUnauthorized: false,
                                 secureProtocol: 'TLSv1_2_method',
                                 secureOptions: require('constants').SSL_OP_NO_TICKET });
      client.on('error', function() {});
      client.on('secureConnect', function() {
        common.ok(c.name === 'newSession', c.name + ': handshake after destroy');
      });
      client.on('close', common.mustCall(function() { server.close(next); }));
    });
  });
});

next();
