// Handshakes and data both ways with the openssl tool's server and client, in TLS 1.3 and
// 1.2, with and without client certificates.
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

// Our client against s_server, which sends each line back reversed.
[['-tls1_3', 'TLSv1.3'], ['-tls1_2', 'TLSv1.2']].forEach(function(version) {
  steps.push(function() {
    peers.sServer(['-rev', '-naccept', '1', version[0]], common.mustCall(function(port, server) {
      var socket = tls.connect({ port: port, host: '127.0.0.1', servername: 'localhost',
                                 ca: certs.ca }, common.mustCall(function() {
        common.ok(socket.authorized, 'authorized: ' + socket.authorizationError);
        common.equal(socket.getProtocol(), version[1]);
        common.equal(socket.getPeerCertificate().subject.CN, 'localhost');
        socket.write('hello kesh\n');
      }));
      var received = '';
      socket.setEncoding('utf8');
      socket.on('data', function(d) {
        received += d;
        if (/\n/.test(received)) {
          common.equal(received, 'hsek olleh\n');
          socket.end();
        }
      });
      socket.on('close', common.mustCall(next));
    }));
  });
});

// s_client against our server, which answers each message and ends the connection.
function serverCase(options, clientArgs, check) {
  steps.push(function() {
    var server = tls.createServer(options, function(socket) {
      socket.on('data', function(d) {
        socket.end('echo:' + d.toString().trim() + '\n');
      });
    });
    var events = { secure: [], clientError: [] };
    server.on('secureConnection', function(s) { events.secure.push(s); });
    server.on('clientError', function(e) { events.clientError.push(e); });
    server.listen(0, '127.0.0.1', function() {
      var client = peers.sClient(server.address().port,
                                 ['-quiet', '-CAfile', certs.caFile].concat(clientArgs));
      client.stdin.end('ping\n');
      client.on('exit', function(code) {
        server.close();
        check(code, client.output, events);
        next();
      });
    });
  });
}

var serverOptions = { key: certs.server.key, cert: certs.server.cert };
serverCase(serverOptions, ['-tls1_3', '-verify_return_error'], function(code, output, events) {
  common.equal(code, 0, output);
  common.ok(/echo:ping/.test(output), output);
  common.equal(events.secure.length, 1);
  common.equal(events.secure[0].getProtocol(), 'TLSv1.3');
  common.equal(events.secure[0].authorized, false);
});
serverCase(serverOptions, ['-tls1_2', '-cipher', 'ECDHE-RSA-AES128-GCM-SHA256'],
           function(code, output, events) {
  common.equal(code, 0, output);
  common.ok(/echo:ping/.test(output), output);
  common.equal(events.secure[0].getCipher().name, 'ECDHE-RSA-AES128-GCM-SHA256');
});

// Client certificates: requested and verified, requested and missing, revoked.
var requireCert = { key: certs.server.key, cert: certs.server.cert, ca: certs.ca,
                    requestCert: true, rejectUnauthorized: true };
serverCase(requireCert, ['-cert', certs.client.certFile, '-key', certs.client.keyFile],
           function(code, output, events) {
  common.ok(/echo:ping/.test(output), output);
  var socket = events.secure[0];
  common.equal(socket.authorized, true);
  common.equal(socket.getPeerCertificate().subject.CN, 'kesh client');
});
[['-tls1_2'], ['-tls1_3']].forEach(function(args) {
  serverCase(requireCert, args, function(code, output, events) {
    common.ok(!/echo:ping/.test(output), output);
    common.equal(events.secure.length, 0);
    common.equal(events.clientError.length, 1);
    common.ok(/peer did not return a certificate/.test(events.clientError[0].message),
              events.clientError[0].message);
  });
});
serverCase({ key: certs.server.key, cert: certs.server.cert, ca: certs.ca, crl: certs.crl,
             requestCert: true },
           ['-cert', certs.client.certFile, '-key', certs.client.keyFile],
           function(code, output, events) {
  common.ok(/echo:ping/.test(output), output);
  common.equal(events.secure[0].authorized, false);
  common.equal(events.secure[0].authorizationError, 'CERT_REVOKED');
});

// Our client presents its certificate to an s_server that insists on one.
steps.push(function() {
  peers.sServer(['-rev', '-naccept', '1', '-Verify', '1', '-verify_return_error',
                 '-CAfile', certs.caFile], function(port, server) {
    var socket = tls.connect({ port: port, host: '127.0.0.1', servername: 'localhost',
                               ca: certs.ca, key: certs.client.key, cert: certs.client.cert },
                             common.mustCall(function() {
      socket.end('abc\n');
    }));
    var received = '';
    socket.on('data', function(d) { received += d; });
    socket.on('close', common.mustCall(function() {
      common.equal(received, 'cba\n');
      peers.waitFor(server, /subject=.*kesh client/, function() { next(); });
    }));
  });
});

next();
