// Signatures with RSA and EC keys made by the openssl tool, checked both ways against it, in
// every key form the verifier reads, with pass phrases and through the stream side.
var common = require('../../common');
var crypto = require('crypto');
var keys = require('./openssl-keys');

var o = keys.openssl;
o(['genrsa', '-out', 'rsa.pem', '2048']);
o(['rsa', '-in', 'rsa.pem', '-pubout', '-out', 'rsa.pub']);
o(['rsa', '-in', 'rsa.pem', '-RSAPublicKey_out', '-out', 'rsa-pkcs1.pub']);
o(['rsa', '-in', 'rsa.pem', '-traditional', '-out', 'rsa-traditional.pem']);
o(['rsa', '-in', 'rsa.pem', '-aes128', '-passout', 'pass:sesame', '-out', 'rsa-secret.pem']);
o(['req', '-x509', '-new', '-key', 'rsa.pem', '-subj', '/CN=kesh test', '-days', '1', '-out', 'rsa.crt']);
o(['ecparam', '-name', 'prime256v1', '-genkey', '-noout', '-out', 'ec.pem']);
o(['ec', '-in', 'ec.pem', '-pubout', '-out', 'ec.pub']);

var data = crypto.randomBytes(5000);
var rsa = keys.read('rsa.pem');

// Every form of the public key verifies; the signature agrees with the openssl tool's.
var ours = crypto.createSign('RSA-SHA256').update(data).sign(rsa);
var theirs = o(['dgst', '-sha256', '-sign', 'rsa.pem'], data);
common.equal(ours.toString('hex'), theirs.toString('hex'), 'RSA signatures are deterministic');
require('fs').writeFileSync(keys.file('ours.sig'), ours);
common.ok(/Verified OK/.test(o(['dgst', '-sha256', '-verify', 'rsa.pub', '-signature', 'ours.sig'],
                                data)));
['rsa.pub', 'rsa-pkcs1.pub', 'rsa.crt'].forEach(function(name) {
  var pub = keys.read(name);
  common.equal(crypto.createVerify('RSA-SHA256').update(data).verify(pub, theirs), true, name);
  var spoilt = new Buffer(data);
  spoilt[0] ^= 1;
  common.equal(crypto.createVerify('RSA-SHA256').update(spoilt).verify(pub, theirs), false, name);
});

// Private keys in both PEM forms, and with a pass phrase.
common.equal(crypto.createSign('sha256').update(data).sign(keys.read('rsa-traditional.pem'), 'hex'),
             ours.toString('hex'));
common.equal(crypto.createSign('sha256').update(data)
                 .sign({ key: keys.read('rsa-secret.pem'), passphrase: 'sesame' }, 'base64'),
             ours.toString('base64'));
common.throws(function() {
  crypto.createSign('sha256').update(data).sign({ key: keys.read('rsa-secret.pem'), passphrase: 'x' });
}, /bad decrypt|error:/);
common.throws(function() {
  crypto.createSign('sha256').update(data).sign(keys.read('rsa-secret.pem'));
}, /error:|PEM_read_bio_PrivateKey failed/);

// EC: signatures are random, so each side verifies the other's.
var ecSig = crypto.createSign('sha256').update(data).sign(keys.read('ec.pem'));
require('fs').writeFileSync(keys.file('ec.sig'), ecSig);
common.ok(/Verified OK/.test(o(['dgst', '-sha256', '-verify', 'ec.pub', '-signature', 'ec.sig'], data)));
var theirEc = o(['dgst', '-sha256', '-sign', 'ec.pem'], data);
common.equal(crypto.createVerify('sha256').update(data).verify(keys.read('ec.pub'), theirEc), true);

// Strings, encodings, streams.
var sig = crypto.createSign('sha1').update('hello ').update('world').sign(rsa, 'hex');
common.equal(crypto.createVerify('sha1').update('hello world').verify(keys.read('rsa.pub'), sig, 'hex'),
             true);
var b64 = new Buffer(sig, 'hex').toString('base64');
common.equal(crypto.createVerify('sha1').update('hello world').verify(keys.read('rsa.pub'), b64,
                                                                   'base64'), true);
var s = crypto.createSign('sha1');
s.write('hello ');
s.end('world');
common.equal(s.sign(rsa, 'hex'), sig);
var v = crypto.createVerify('sha1');
v.end(new Buffer('hello world'));
common.equal(v.verify(keys.read('rsa.crt'), new Buffer(sig, 'hex')), true);
// Wide characters without an encoding are UTF-8.
common.equal(crypto.createSign('sha1').update('\u20ac').sign(rsa, 'hex'),
             crypto.createSign('sha1').update(new Buffer('\u20ac', 'utf8')).sign(rsa, 'hex'));

var signed = crypto.createSign('sha1');
signed.sign(rsa);
var verified = crypto.createVerify('sha1');
verified.verify(keys.read('rsa.pub'), sig);
var Native = process.binding('crypto');
[
  [function() { crypto.createSign('sha7'); }, 'Unknown message digest'],
  [function() { crypto.createVerify('sha7'); }, 'Unknown message digest'],
  [function() { new Native.Sign().init(1); }, 'Must give signtype string as argument'],
  [function() { new Native.Verify().init(); }, 'Must give verifytype string as argument'],
  [function() { crypto.createSign('sha1').sign(); }, 'No key provided to sign'],
  [function() { new Native.Sign().sign('key'); }, 'Not a buffer', TypeError],
  [function() { new Native.Sign().sign(rsa); }, 'Not initialised'],
  [function() { new Native.Sign().update('x'); }, 'Not initialised'],
  [function() { signed.sign(rsa); }, 'Not initialised'],
  [function() { signed.update('x'); }, 'Not initialised'],
  [function() { verified.verify(keys.read('rsa.pub'), sig); }, 'Not initialised'],
  [function() { crypto.createSign('sha1').update(1); }, 'Not a string or buffer', TypeError],
  [function() { new Native.Verify().verify('k', 's'); }, 'Not a buffer', TypeError],
  [function() { crypto.createVerify('sha1')._handle.verify(rsa, 5); }, 'Not a string or buffer',
   TypeError],
  // However OpenSSL fails on a key it cannot read, the text is the same.
  [function() { crypto.createVerify('sha1').verify(new Buffer('no key'), sig); },
   'PEM_read_bio_PUBKEY failed'],
  [function() {
    crypto.createVerify('sha1').verify(new Buffer('-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n'), sig);
  }, 'PEM_read_bio_PUBKEY failed'],
  // Right after a wrong pass phrase: the error of that failure is not reported again.
  [function() {
    try { crypto.createSign('sha1').sign({ key: keys.read('rsa-secret.pem'), passphrase: 'x' }); }
    catch (e) {}
    crypto.createSign('sha1').sign(new Buffer('no key'));
  }, /^error:.*DECODER/],
].forEach(function(c) { common.throws(c[0], c[1], c[2] || Error); });
