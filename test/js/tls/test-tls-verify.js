// A client verifies the server by default: expired, self-signed, unknown-issuer and
// wrong-host certificates end in an error with the library's code, never in a connection.
'use strict';
var child_process = require('child_process');
var common = require('../../common');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();

var cases = [
  { name: 'trusted', cert: certs.server, ca: certs.ca, authorized: true },
  { name: 'by IP address', cert: certs.server, ca: certs.ca, servername: null,
    authorized: true },
  { name: 'expired', cert: certs.expired, ca: certs.ca, code: 'CERT_HAS_EXPIRED',
    message: /certificate has expired/ },
  { name: 'self-signed', cert: certs.self, ca: certs.ca, code: 'DEPTH_ZERO_SELF_SIGNED_CERT' },
  { name: 'issuer not in the root store', cert: certs.server, ca: undefined,
    code: 'UNABLE_TO_VERIFY_LEAF_SIGNATURE' },
  { name: 'wrong host', cert: certs.other, ca: certs.ca, code: undefined,
    message: /^Hostname\/IP doesn't match certificate's altnames: "Host: localhost\. is not in the cert's altnames: DNS:other\.example"$/ },
  { name: 'expired, not rejected', cert: certs.expired, ca: certs.ca, reject: false,
    authorized: false, authorizationError: 'CERT_HAS_EXPIRED' },
];

function runCase(c, done) {
  var server = tls.createServer({ key: c.cert.key, cert: c.cert.cert }, function(s) {
    s.end('hi');
  });
  var clientErrors = 0;
  server.on('clientError', function() { clientErrors++; });
  server.listen(0, '127.0.0.1', function() {
    var options = { port: server.address().port, host: '127.0.0.1', ca: c.ca };
    if (c.servername !== null) options.servername = 'localhost';
    if (c.reject === false) options.rejectUnauthorized = false;
    var socket = tls.connect(options);
    var outcome = null;
    socket.on('secureConnect', function() {
      outcome = 'connected';
      common.equal(socket.authorized, c.authorized !== false, c.name);
      common.equal(socket.authorizationError, c.authorizationError || null, c.name);
      socket.end();
    });
    socket.on('error', function(err) {
      outcome = 'error';
      if (c.code !== undefined) common.equal(err.code, c.code, c.name);
      if (c.message) common.ok(c.message.test(err.message), c.name + ': ' + err.message);
    });
    socket.on('close', function() {
      common.equal(outcome, c.code !== undefined || c.message ? 'error' : 'connected', c.name);
      common.equal(socket.destroyed, true, c.name);
      server.close(done);
    });
  });
}

// With verification switched off by the environment, a self-signed server is accepted,
// unauthorised, and standard error says so.
function environmentCase(done) {
  var server = tls.createServer({ key: certs.self.key, cert: certs.self.cert }, function(s) {
    s.end('hi');
  });
  server.listen(0, '127.0.0.1', function() {
    var script = "var s = require('tls').connect(" + server.address().port +
                 ", '127.0.0.1', function() { console.log('authorized=' + s.authorized + ' ' +" +
                 " s.authorizationError); s.end(); });";
    var env = Object.create(process.env);
    env.KESH_TLS_REJECT_UNAUTHORIZED = '0';
    child_process.execFile(process.execPath, ['-e', script], { env: env },
                           function(err, stdout, stderr) {
      common.equal(err, null);
      common.equal(stdout, 'authorized=false DEPTH_ZERO_SELF_SIGNED_CERT\n');
      common.ok(/KESH_TLS_REJECT_UNAUTHORIZED/.test(stderr), stderr);
      server.close(done);
    });
  });
}

var i = 0;
(function next() {
  if (i < cases.length) return runCase(cases[i++], next);
  environmentCase(common.mustCall(function() {}));
})();
