// The hello extensions: SNI choosing the server's context, ALPN by the server's preference,
// NPN (TLS 1.2), and OCSP stapling through the server's OCSPRequest event.
'use strict';
var common = require('../../common');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

function pemToDer(pem) {
  return new Buffer(pem.toString().replace(/-----[^-]+-----|\s/g, ''), 'base64');
}

// Runs one client against a fresh server and calls check(serverSocket, clientSocket, error);
// hooks.server and hooks.client see the two before anything happens.
function pair(serverOptions, clientOptions, hooks, check) {
  hooks = hooks || {};
  var server = tls.createServer(Object.assign({ key: certs.server.key, cert: certs.server.cert },
                                              serverOptions));
  if (hooks.server) hooks.server(server);
  var serverSocket = null;
  var clientError = null;
  server.on('secureConnection', function(s) {
    serverSocket = s;
    s.end('x');
  });
  server.on('clientError', function(e) { clientError = e; });
  server.listen(0, '127.0.0.1', function() {
    var client = tls.connect(Object.assign({ port: server.address().port, host: '127.0.0.1',
                                             ca: certs.ca, servername: 'localhost' },
                                           clientOptions));
    if (hooks.client) hooks.client(client);
    var error = null;
    client.on('error', function(e) { error = e; });
    client.on('secureConnect', function() { client.peer = client.getPeerCertificate(); });
    client.resume();
    client.on('close', function() {
      server.close(function() {
        check(serverSocket, client, error || clientError);
        next();
      });
    });
  });
}

// SNI: contexts added by name pattern, and a callback of the user's.
var sniContext = { key: certs.other.key, cert: certs.other.cert };
[['a.sni.test', 'other.example'], ['localhost', 'localhost']].forEach(function(c) {
  steps.push(function() {
    pair({}, { servername: c[0], rejectUnauthorized: false },
         { server: function(server) { server.addContext('*.sni.test', sniContext); } },
         function(s, client) {
      common.equal(client.peer.subject.CN, c[1], c[0]);
      common.equal(s.servername, c[0]);
    });
  });
});
steps.push(function() {
  var names = [];
  pair({ SNICallback: function(name, cb) {
    names.push(name);
    cb(null, tls.createSecureContext(sniContext));
  } }, { servername: 'x.example', rejectUnauthorized: false }, null, function(s, client) {
    common.deepEqual(names, ['x.example']);
    common.equal(client.peer.subject.CN, 'other.example');
  });
});
steps.push(function() {
  pair({ SNICallback: function(name, cb) { cb(null, {}); } },
       { servername: 'x.example', rejectUnauthorized: false }, null, function(s, client, err) {
    common.equal(s, null);
    common.ok(err, 'the connection failed');
  });
});
steps.push(function() {
  var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert }, function(s) {
    s.end();
  });
  server.addContext('*.sni.test', sniContext);
  server.listen(0, '127.0.0.1', function() {
    var client = peers.sClient(server.address().port, ['-servername', 'b.sni.test']);
    client.stdin.end();
    client.on('exit', function() {
      common.ok(/subject=CN ?= ?other\.example/.test(client.output), client.output);
      server.close(next);
    });
  });
});

// ALPN: the server's order decides; no common protocol means none.
[[['h2', 'http/1.1'], ['http/1.1', 'h2'], 'h2'],
 [['http/1.1'], ['h2', 'http/1.1'], 'http/1.1'],
 [['h2'], ['spdy/3'], false]].forEach(function(c) {
  steps.push(function() {
    pair({ ALPNProtocols: c[0] }, { ALPNProtocols: c[1] }, null, function(s, client) {
      common.equal(client.alpnProtocol, c[2], JSON.stringify(c));
      if (c[2]) common.equal(s.alpnProtocol, c[2]);
    });
  });
});
steps.push(function() {
  var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert,
                                  ALPNProtocols: ['h2', 'http/1.1'] }, function(s) {
    s.end();
  });
  server.listen(0, '127.0.0.1', function() {
    var client = peers.sClient(server.address().port, ['-alpn', 'http/1.1,h2']);
    client.stdin.end();
    client.on('exit', function() {
      common.ok(/ALPN protocol: h2/.test(client.output), client.output);
      server.close(next);
    });
  });
});

// NPN, which exists only up to TLS 1.2.
steps.push(function() {
  pair({ NPNProtocols: ['a', 'b'], secureProtocol: 'TLSv1_2_method' },
       { NPNProtocols: ['c', 'b'] }, null, function(s, client) {
    common.equal(client.npnProtocol, 'b');
    common.equal(s.npnProtocol, 'b');
  });
});

// OCSP stapling: the server's event gets the certificate and its issuer, and the client
// receives the response it gave.
[undefined, 'TLSv1_2_method'].forEach(function(protocol) {
  steps.push(function() {
    var requests = [];
    var responses = [];
    pair({ ca: certs.ca, secureProtocol: protocol }, { requestOCSP: true }, {
      server: function(server) {
        server.on('OCSPRequest', function(cert, issuer, cb) {
          requests.push([cert, issuer]);
          cb(null, new Buffer('stapled response'));
        });
      },
      client: function(client) {
        client.on('OCSPResponse', function(r) { responses.push(r && r.toString()); });
      }
    }, function(s, client, err) {
      common.equal(err, null);
      common.equal(requests.length, 1);
      common.ok(requests[0][0].equals(pemToDer(certs.server.cert)), 'certificate');
      common.ok(requests[0][1].equals(pemToDer(certs.ca)), 'issuer');
      common.deepEqual(responses, ['stapled response']);
    });
  });
});

steps.push(common.mustCall(function() {}));
next();
