// Secure pairs on plain TCP sockets against the openssl tool: a client pair sends 16 MiB of
// lines to s_server, which sends each back reversed, in TLS 1.3 and 1.2; s_client talks to a
// server pair.
'use strict';
var common = require('../../common');
var crypto = require('crypto');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var TOTAL = 16 * 1024 * 1024;
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

function reverse(line) {
  return line.split('').reverse().join('');
}

[['-tls1_3', 'TLSv1.3'], ['-tls1_2', 'TLSv1.2']].forEach(function(version) {
  steps.push(function() {
    peers.sServer(['-rev', '-naccept', '1', version[0]], common.mustCall(function(port) {
      var pair = tls.createSecurePair(tls.createSecureContext({ ca: certs.ca }), false, true,
                                      true, { servername: 'localhost' });
      var cleartext = legacy.pipe(pair, net.connect(port, '127.0.0.1'));
      var sentHash = crypto.createHash('sha256');
      var gotHash = crypto.createHash('sha256');
      var sent = 0;
      var received = 0;
      pair.on('secure', common.mustCall(function() {
        common.equal(pair.ssl.verifyError(), null);
        common.equal(cleartext.getCipher().version, version[1]);
        common.equal(cleartext.getPeerCertificate().subject.CN, 'localhost');
        var size = 1;
        (function write() {
          while (sent < TOTAL) {
            size = (size * 7 + 11) % 8000 + 1;
            var hex = crypto.pseudoRandomBytes(size).toString('hex');
            sentHash.update(reverse(hex) + '\n');
            sent += hex.length + 1;
            if (!cleartext.write(hex + '\n')) return cleartext.once('drain', write);
          }
        })();
      }));
      cleartext.setEncoding('latin1');
      cleartext.on('data', function(d) {
        received += d.length;
        gotHash.update(d);
        if (received >= TOTAL && received === sent) {
          common.equal(gotHash.digest('hex'), sentHash.digest('hex'));
          cleartext.end();
        }
      });
      cleartext.on('close', common.mustCall(next));
    }));
  });
});

// s_client against a server pair that answers the first message and ends the connection.
steps.push(function() {
  var context = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
  var server = net.createServer(function(socket) {
    var pair = tls.createSecurePair(context, true, false, false);
    var cleartext = legacy.pipe(pair, socket);
    pair.on('secure', common.mustCall());
    cleartext.on('data', function(d) {
      cleartext.end('echo:' + d.toString().trim() + '\n');
    });
    cleartext.on('close', common.mustCall());
  });
  server.listen(0, '127.0.0.1', function() {
    var client = peers.sClient(server.address().port,
                               ['-quiet', '-servername', 'localhost', '-CAfile', certs.caFile,
                                '-verify_return_error']);
    client.stdin.end('ping\n');
    client.on('exit', common.mustCall(function(code) {
      common.equal(code, 0, client.output);
      common.ok(/echo:ping\n/.test(client.output), client.output);
      server.close();
      next();
    }));
  });
});

next();
