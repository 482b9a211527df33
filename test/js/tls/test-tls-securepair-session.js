// Sessions and renegotiation through secure pairs: a client pair given the session of an
// earlier connection resumes it, in TLS 1.3 and 1.2; a TLS 1.2 client that keeps
// renegotiating with a server pair is cut off after the allowed number of handshakes; a
// server pair works on the context of a TLS server that already served a connection (whose
// session, name and protocol callbacks are on that context).
'use strict';
var common = require('../../common');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

[undefined, 'TLSv1_2_method'].forEach(function(method) {
  steps.push(function resume() {
    var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert,
                                    secureProtocol: method }, function(socket) {
      socket.write('hello');
      socket.on('end', function() { socket.end(); });
    });
    var context = tls.createSecureContext({ ca: certs.ca });
    // Connects a client pair, with `session` when given; cb(reused, session) from the
    // time of the reply, which comes after the server's session ticket.
    function connect(session, cb) {
      var pair = tls.createSecurePair(context, false, true, true, { servername: 'localhost' });
      if (session) pair.ssl.setSession(session);
      var cleartext = legacy.pipe(pair, net.connect(server.address().port, '127.0.0.1'));
      var reused, got;
      cleartext.on('data', common.mustCall(function(d) {
        common.equal(String(d), 'hello');
        reused = cleartext.isSessionReused();
        got = cleartext.getSession();
        cleartext.end();
      }));
      cleartext.on('close', common.mustCall(function() { cb(reused, got); }));
    }
    server.listen(0, '127.0.0.1', function() {
      connect(null, function(reused, session) {
        common.equal(reused, false);
        common.ok(Buffer.isBuffer(session) && session.length > 0, 'a session');
        connect(session, function(reusedAgain) {
          common.equal(reusedAgain, true, method);
          server.close();
          next();
        });
      });
    });
  });
});

steps.push(function contextOfTLSServer() {
  var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert },
                                function(socket) { socket.end('x'); });
  server.listen(0, '127.0.0.1', function() {
    var first = tls.connect({ port: server.address().port, host: '127.0.0.1',
                              servername: 'localhost', ca: certs.ca }, function() {
      first.destroy();
      server.close();
      var serverPair = tls.createSecurePair(server._sharedCreds, true, false, false);
      var clientPair = tls.createSecurePair(tls.createSecureContext({ ca: certs.ca }), false,
                                            true, true, { servername: 'localhost' });
      clientPair.encrypted.pipe(serverPair.encrypted).pipe(clientPair.encrypted);
      serverPair.cleartext.on('data', function(d) { serverPair.cleartext.end('echo:' + d); });
      clientPair.on('secure', common.mustCall(function() {
        clientPair.cleartext.write('ping');
      }));
      var reply = '';
      clientPair.cleartext.on('data', function(d) { reply += d; });
      clientPair.cleartext.on('close', common.mustCall(function() {
        common.equal(reply, 'echo:ping');
        common.equal(serverPair.servername, 'localhost');
        next();
      }));
    });
  });
});

steps.push(function renegotiationLimit() {
  var context = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
  var server = net.createServer(function(socket) {
    var pair = tls.createSecurePair(context, true, false, false);
    var cleartext = legacy.pipe(pair, socket);
    cleartext.on('error', common.mustCall(function(err) {
      common.equal(err.message, 'TLS session renegotiation attack detected.');
    }));
    cleartext.on('close', common.mustCall());
  });
  server.listen(0, '127.0.0.1', function() {
    var client = peers.sClient(server.address().port, ['-tls1_2', '-servername', 'localhost']);
    var sent = 0;
    peers.waitFor(client, /Verify return code/, function() {
      var timer = setInterval(function() {
        // A line starting with R makes s_client renegotiate.
        if (++sent <= 6) client.stdin.write('R\n');
      }, 100);
      client.on('exit', common.mustCall(function() {
        clearInterval(timer);
        common.ok(sent > 3, 'renegotiated ' + sent + ' times');
        common.ok((client.output.match(/RENEGOTIATING/g) || []).length >= 4, client.output);
        server.close();
        next();
      }));
    });
  });
});

next();
