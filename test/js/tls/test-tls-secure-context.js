// Secure contexts: methods, keys and pass phrases, chains and issuers, PKCS#12 bundles, cipher
// lists, ticket keys and the argument checks; a context's own CAs never reach the shared
// root store.
'use strict';
var child_process = require('child_process');
var common = require('../../common');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var SecureContext = process.binding('crypto').SecureContext;

function context(method) {
  var c = new SecureContext();
  if (method === undefined) c.init();
  else c.init(method);
  return c;
}

function der(pem) {
  return new Buffer(pem.toString().replace(/-----[^-]+-----|\s/g, ''), 'base64');
}

// Methods: exact names only; SSL 2 and 3 are refused by name, never quietly replaced.
context();
context(42);
context('TLSv1_2_method');
context('SSLv23_client_method');
common.throws(function() { context('sslv23_method'); }, 'Unknown method');
common.throws(function() { context('SSLv3_method'); },
              /^SSLv3 methods are not supported by this TLS library$/);
common.throws(function() { context('SSLv2_server_method'); },
              /^SSLv2 methods are not supported by this TLS library$/);
common.throws(function() { tls.createSecureContext({ secureProtocol: 'SSLv3_method' }); },
              /SSLv3 methods are not supported/);

// The switches that would allow SSL 2 or 3 make every context an error instead.
['ssl2', 'ssl3'].forEach(function(version) {
  var run = child_process.spawnSync(process.execPath, ['--enable-' + version, '-e',
                                                       "require('tls').createSecureContext()"]);
  common.equal(run.status, 1);
  common.ok(new RegExp(version.toUpperCase().replace('SSL', 'SSLv') +
                       ' is not supported by this TLS library: --enable-' + version +
                       ' cannot be used').test(run.stderr.toString()), run.stderr.toString());
});

// Keys under a pass phrase.
tls.createSecureContext({ key: certs.encryptedKey, passphrase: 'sesame', cert: certs.client.cert });
// A wrong pass phrase fails the padding check, or (one time in 256) passes it with garbage that
// the key decoder then refuses.
common.throws(function() {
  tls.createSecureContext({ key: certs.encryptedKey, passphrase: 'wrong' });
}, /bad decrypt|DECODER routines::unsupported/);
common.throws(function() { tls.createSecureContext({ key: 'not a key' }); },
              /^error:[0-9A-F]+:/);
common.throws(function() {
  tls.createSecureContext({ key: certs.client.key, cert: certs.server.cert });
}, 'The private key does not match the certificate');

// The issuer comes from the chain's second block, or from a CA added before.
var chained = context();
chained.setCert(Buffer.concat([certs.server.cert, certs.ca]));
common.ok(chained.getCertificate().equals(der(certs.server.cert)));
common.ok(chained.getIssuer().equals(der(certs.ca)));
var byCA = context();
byCA.addCACert(certs.ca);
byCA.setCert(certs.server.cert);
common.ok(byCA.getIssuer().equals(der(certs.ca)));
common.equal(context().getIssuer(), null);

// PKCS#12: the right pass phrase, a wrong one, and a damaged file.
tls.createSecureContext({ pfx: certs.pfx, passphrase: 'sesame' });
common.throws(function() { tls.createSecureContext({ pfx: certs.pfx, passphrase: 'nope' }); },
              /mac verify failure/);
common.throws(function() {
  tls.createSecureContext({ pfx: certs.pfx.slice(0, 200), passphrase: 'sesame' });
}, /not enough data|asn1|wrong tag/i, Error);

// Cipher lists: the defaults are forward-secret AEAD suites; an unusable list is an error.
common.ok(!/RC4|MD5|NULL|CBC|SHA(:|$)/.test(tls.DEFAULT_CIPHERS), tls.DEFAULT_CIPHERS);
common.throws(function() { context().setCiphers('RC4-MD5'); },
              'No usable cipher in the list "RC4-MD5"');
common.throws(function() { context().setCiphers('TLS_NO_SUCH_SUITE'); }, /TLS_NO_SUCH_SUITE/);
common.throws(function() { context().setCiphers(''); }, /No usable cipher/);
context().setCiphers('ECDHE-RSA-AES128-GCM-SHA256:TLS_AES_128_GCM_SHA256');
common.ok(tls.getCiphers().indexOf('ecdhe-rsa-aes128-gcm-sha256') >= 0);

// Ticket keys: 48 bytes in, the same 48 bytes out.
var keys = new Buffer(48);
for (var i = 0; i < 48; i++) keys[i] = i;
var ticketed = context();
common.equal(ticketed.getTicketKeys().length, 48);
common.equal(ticketed.setTicketKeys(keys), true);
common.ok(ticketed.getTicketKeys().equals(keys));
common.throws(function() { ticketed.setTicketKeys(new Buffer(47)); }, 'Bad argument', TypeError);

// Argument checks.
common.throws(function() { context().setOptions(); }, 'Bad parameter', TypeError);
context().setOptions(undefined);
common.throws(function() { context().setCert(); }, 'Bad parameter', TypeError);
common.throws(function() { context().setSessionTimeout('x'); }, 'Bad parameter', TypeError);
common.throws(function() { context().setSessionIdContext(new Array(34).join('x')); },
              /session id context/i, TypeError);
common.throws(function() { context().setECDHCurve('no-such-curve'); },
              'First argument should be a valid curve name', TypeError);
common.throws(function() { context().loadPKCS12(certs.pfx, 'sesame'); }, 'Not a buffer',
              TypeError);
common.throws(function() { new SecureContext().setCiphers('HIGH'); }, /not initialized/);
var closed = context();
closed.close();
closed.close();

// Weak suites are refused by a default server: an openssl client that offers only them fails.
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}
steps.push(function() {
  var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert }, function(s) {
    common.fail('a weak suite was accepted');
  });
  server.listen(0, '127.0.0.1', function() {
    var client = peers.sClient(server.address().port, ['-tls1_2', '-cipher', 'AES128-SHA']);
    client.stdin.end();
    client.on('exit', function(code) {
      common.ok(code !== 0, client.output);
      common.ok(/handshake failure|no shared cipher|alert/.test(client.output), client.output);
      server.close(next);
    });
  });
});

// A context built from a PKCS#12 file with its CA certificate, and one with a CRL, leave the
// default clients' trust as it was: our test CA stays unknown to them.
steps.push(function() {
  var server = tls.createServer({ pfx: certs.pfx, passphrase: 'sesame' }, function(s) {
    s.end();
  });
  tls.createSecureContext({ crl: certs.crl });
  server.listen(0, '127.0.0.1', function() {
    var socket = tls.connect({ port: server.address().port, host: '127.0.0.1',
                               servername: 'localhost' });
    socket.on('secureConnect', function() { common.fail('trusted through another context'); });
    socket.on('error', common.mustCall(function(err) {
      // The server sends the CA along: it is untrusted all the same.
      common.equal(err.code, 'SELF_SIGNED_CERT_IN_CHAIN');
      server.close(next);
    }));
  });
});
steps.push(common.mustCall(function() {}));
next();
