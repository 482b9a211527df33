// RSA encryption with keys in every PEM form, checked against the openssl tool; the signed
// public key and challenge (SPKAC) of HTML key generation; engines.
var common = require('../../common');
var crypto = require('crypto');
var keys = require('./openssl-keys');
var constants = process.binding('constants');

var o = keys.openssl;
o(['genrsa', '-out', 'rsa.pem', '1024']);
o(['rsa', '-in', 'rsa.pem', '-pubout', '-out', 'rsa.pub']);
o(['rsa', '-in', 'rsa.pem', '-RSAPublicKey_out', '-out', 'rsa-pkcs1.pub']);
o(['rsa', '-in', 'rsa.pem', '-aes256', '-passout', 'pass:sesame', '-out', 'rsa-secret.pem']);
o(['req', '-x509', '-new', '-key', 'rsa.pem', '-subj', '/CN=kesh test', '-days', '1', '-out', 'rsa.crt']);
var priv = keys.read('rsa.pem');
var secretKey = { key: keys.read('rsa-secret.pem'), passphrase: 'sesame' };

var message = new Buffer('the magic words are squeamish ossifrage');
// Every key form encrypts; the private key (also behind a pass phrase) and the tool decrypt.
['rsa.pub', 'rsa-pkcs1.pub', 'rsa.crt', 'rsa.pem'].forEach(function(name) {
  var ct = crypto.publicEncrypt(keys.read(name), message);
  common.equal(ct.length, 128, name);
  common.equal(crypto.privateDecrypt(priv, ct).toString(), message.toString(), name);
  common.equal(crypto.privateDecrypt(secretKey, ct).toString(), message.toString(), name);
  require('fs').writeFileSync(keys.file('ct'), ct);
  common.equal(o(['pkeyutl', '-decrypt', '-inkey', 'rsa.pem', '-in', 'ct', '-pkeyopt',
                  'rsa_padding_mode:oaep']).toString(), message.toString());
});
// The tool's ciphertext, in both paddings.
[['oaep', constants.RSA_PKCS1_OAEP_PADDING], ['pkcs1', constants.RSA_PKCS1_PADDING]].forEach(function(p) {
  var ct = o(['pkeyutl', '-encrypt', '-pubin', '-inkey', 'rsa.pub', '-pkeyopt',
              'rsa_padding_mode:' + p[0]], message);
  common.equal(crypto.privateDecrypt({ key: priv, padding: p[1] }, ct).toString(), message.toString());
});
// No padding: exactly one block in and out.
var block = crypto.randomBytes(128);
block[0] = 0;
var raw = crypto.publicEncrypt({ key: keys.read('rsa.pub'), padding: constants.RSA_NO_PADDING }, block);
common.equal(crypto.privateDecrypt({ key: priv, padding: constants.RSA_NO_PADDING }, raw).toString('hex'),
             block.toString('hex'));

[
  [function() { crypto.publicEncrypt(keys.read('rsa.pub'), crypto.randomBytes(100)); }, /^error:/],
  [function() { crypto.privateDecrypt(priv, crypto.randomBytes(128)); }, /^error:/],
  [function() { crypto.privateDecrypt(keys.read('rsa.pub'), crypto.randomBytes(128)); }, /^error:/],
  // A wrong pass phrase fails the padding check, or (one time in 256) passes it with garbage
  // that the key decoder then refuses.
  [function() { crypto.privateDecrypt({ key: secretKey.key, passphrase: 'no' }, crypto.randomBytes(128)); },
   /bad decrypt|DECODER routines::unsupported/],
  [function() { crypto.publicEncrypt(new Buffer('junk'), message); }, /^error:/],
  [function() { crypto.publicEncrypt(keys.read('rsa.pub'), 'text'); }, 'Not a buffer', TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2] || Error); });

// SPKAC made by the tool.
var spkac = new Buffer(o(['spkac', '-key', 'rsa.pem', '-challenge', 'this is a challenge'])
                           .toString().replace(/^SPKAC=/, '').trim());
var cert = crypto.Certificate();
common.equal(cert.verifySpkac(spkac), true);
common.equal(cert.exportChallenge(spkac).toString(), 'this is a challenge');
common.equal(cert.exportChallenge(spkac.toString()).toString(), 'this is a challenge');
common.equal(cert.exportPublicKey(spkac).toString(), keys.read('rsa.pub').toString());
var spoilt = new Buffer(spkac.toString().replace(/A/, 'B'));
common.equal(cert.verifySpkac(spoilt), false);
common.equal(cert.verifySpkac(new Buffer(0)), false);
common.equal(cert.exportPublicKey(new Buffer('not base64 at all!')), '');
common.equal(cert.exportChallenge(new Buffer(0)), '');
common.throws(function() { cert.verifySpkac('x'); }, 'Not a buffer', TypeError);
common.throws(function() { cert._handle.verifySpkac(); }, 'Missing argument', TypeError);

// Engines: a built-in one is accepted, an unknown one reported.
crypto.setEngine('dynamic', constants.ENGINE_METHOD_NONE);
common.throws(function() { crypto.setEngine('no-such-engine'); }, /^error:|was not found/);
common.throws(function() { crypto.setEngine(5); }, 'id should be a string', TypeError);
common.throws(function() { crypto.setEngine('x', 'all'); }, 'flags should be a number, if present',
              TypeError);
