// Key agreement: the MODP groups, agreement with the openssl tool's derivation for DH and
// ECDH (and the RFC 5903 P-256 vector), key setters, encodings and errors.
var common = require('../../common');
var crypto = require('crypto');
var keys = require('./openssl-keys');

// RFC 3526's 2048-bit prime; every MODP prime starts and ends alike.
var modp14 =
    'FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879' +
    '8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B' +
    '0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA4836' +
    '1C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804' +
    'F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6' +
    '955817183995497CEA956AE515D2261898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF';
common.equal(crypto.getDiffieHellman('modp14').getPrime('hex').toUpperCase(), modp14);
[['modp1', 768], ['modp2', 1024], ['modp5', 1536], ['MODP14', 2048], ['modp15', 3072],
 ['Modp16', 4096], ['modp17', 6144], ['modp18', 8192]].forEach(function(g) {
  var dh = crypto.getDiffieHellman(g[0]);
  var p = dh.getPrime('hex').toUpperCase();
  common.equal(p.length * 4, g[1], g[0]);
  common.ok(/^FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1/.test(p) && /F{16}$/.test(p), g[0]);
  common.equal(dh.getGenerator('hex'), '02');
  common.equal(dh.verifyError, 0, g[0] + ' is a safe prime');
  common.equal(typeof dh.setPublicKey, 'undefined');
});
common.equal(crypto.createDiffieHellmanGroup, crypto.getDiffieHellman);

// Two parties agree, and the secret is always the prime's size (left-padded with zeros).
var a = crypto.getDiffieHellman('modp5'), b = crypto.getDiffieHellman('modp5');
var aPub = a.generateKeys('hex'), bPub = b.generateKeys();
common.equal(a.computeSecret(bPub).toString('hex'), b.computeSecret(aPub, 'hex', 'hex'));
for (var i = 0; i < 40; i++) {
  var x = crypto.getDiffieHellman('modp1'), y = crypto.getDiffieHellman('modp1');
  x.generateKeys();
  y.generateKeys();
  common.equal(x.computeSecret(y.getPublicKey()).length, 96);
}

// Agreement with the openssl tool: its key pairs set into our objects, its derivation as the answer.
var o = keys.openssl;
o(['genpkey', '-algorithm', 'DH', '-pkeyopt', 'group:modp_2048', '-out', 'dh1.pem']);
o(['genpkey', '-algorithm', 'DH', '-pkeyopt', 'group:modp_2048', '-out', 'dh2.pem']);
o(['pkey', '-in', 'dh2.pem', '-pubout', '-out', 'dh2.pub']);
var text = o(['pkey', '-in', 'dh1.pem', '-text', '-noout']).toString();
var peerText = o(['pkey', '-in', 'dh2.pem', '-text', '-noout']).toString();
var ours = crypto.createDiffieHellman(modp14, 'hex', 2);
common.equal(ours.verifyError, 0);
ours.setPrivateKey(keys.textField(text, 'private-key'), 'hex');
ours.setPublicKey(keys.textField(text, 'public-key'), 'hex');
var expected = o(['pkeyutl', '-derive', '-inkey', 'dh1.pem', '-peerkey', 'dh2.pub']);
var secret = ours.computeSecret(keys.textField(peerText, 'public-key'), 'hex');
// Ours keeps the prime's length; the tool drops leading zero bytes (one secret in 256 has one).
common.equal(secret.length, 256);
common.equal(secret.toString('hex').replace(/^(00)+/, ''), expected.toString('hex').replace(/^(00)+/, ''));
common.equal(ours.getPublicKey('hex').replace(/^0+/, ''), keys.textField(text, 'public-key').replace(/^0+/, ''));
// A private key alone also brings its public key.
var lone = crypto.createDiffieHellman(new Buffer(modp14, 'hex'), new Buffer([2]));
lone.setPrivateKey(keys.textField(text, 'private-key'), 'hex');
common.equal(lone.getPublicKey('hex').replace(/^0+/, ''), keys.textField(text, 'public-key').replace(/^0+/, ''));

// Argument shifting: an encoding that is not one is the generator.
var prime = crypto.getDiffieHellman('modp2').getPrime();
common.equal(crypto.createDiffieHellman(prime, new Buffer([5])).getGenerator('hex'), '05');
common.equal(crypto.createDiffieHellman(prime.toString('hex'), 'hex', new Buffer([2])).getGenerator('hex'), '02');
common.equal(crypto.createDiffieHellman(prime, 'buffer', 5).getGenerator('hex'), '05');
common.equal(crypto.createDiffieHellman(prime).getGenerator('hex'), '02');
// A prime that is not one, and a generator that does not suit, show in verifyError.
var notPrime = crypto.createDiffieHellman(new Buffer(prime.slice(0, 127).toString('hex') + 'fd', 'hex'));
common.ok(notPrime.verifyError & process.binding('constants').DH_CHECK_P_NOT_PRIME);
var verifyDesc = Object.getOwnPropertyDescriptor(notPrime, 'verifyError');
common.ok(verifyDesc.enumerable && !verifyDesc.writable);
// Generated parameters.
var made = crypto.createDiffieHellman(512);
common.equal(made.getPrime().length, 64);
made.generateKeys();

var fresh = crypto.createDiffieHellman(prime);
[
  [function() { crypto.createDiffieHellman({}); }, 'First argument should be number, string or Buffer',
   TypeError],
  [function() { crypto.getDiffieHellman('modp3'); }, 'Unknown group'],
  [function() { new (process.binding('crypto').DiffieHellmanGroup)(); }, 'No group name given'],
  [function() { new (process.binding('crypto').DiffieHellman)(prime); }, 'Initialization failed'],
  [function() { crypto.createDiffieHellman(8); }, 'Initialization failed'],
  [function() { fresh.getPublicKey(); }, 'No public key - did you forget to generate one?'],
  [function() { fresh.getPrivateKey(); }, 'No private key - did you forget to generate one?'],
  [function() { a._handle.computeSecret(); }, 'First argument must be other party\'s public key'],
  [function() { a._handle.computeSecret('x'); }, 'Not a buffer', TypeError],
  [function() { a.computeSecret(new Buffer([1])); }, 'Supplied key is too small'],
  [function() { a.computeSecret(a.getPrime()); }, 'Supplied key is too large'],
  [function() { fresh._handle.setPublicKey(); }, 'First argument must be public key'],
  [function() { fresh._handle.setPrivateKey(); }, 'First argument must be private key'],
  [function() { fresh._handle.setPublicKey(5); }, 'Not a buffer', TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2] || Error); });

// ECDH, RFC 5903 section 8.1: both sides' keys given, the shared x coordinate as the secret.
var i5903 = 'c88f01f510d9ac3f70a292daa2316de544e9aab8afe84049c62a9c57862d1433';
var gi = '04dad0b65394221cf9b051e1feca5787d098dfe637fc90b9ef945d0c37725811805271a0461cdb8252d61f1c456fa3e59ab1f45b33accf5f58389e0577b8990bb3';
var r5903 = 'c6ef9c5d78ae012a011164acb397ce2088685d8f06bf9be0b283ab46476bee53';
var gr = '04d12dfb5289c8d4f81208b70270398c342296970a0bccb74c736fc7554494bf6356fbf3ca366cc23e8157854c13c58d6aac23f046ada30f8353e74f33039872ab';
var gir = 'd6840f6b42f6edafd13116e0e12565202fef8e9ece7dce03812464d04b9442de';
var initiator = crypto.createECDH('prime256v1');
initiator.setPrivateKey(i5903, 'hex');
initiator.setPublicKey(gi, 'hex');
common.equal(initiator.computeSecret(gr, 'hex', 'hex'), gir);
var responder = crypto.createECDH('prime256v1');
responder.setPrivateKey(new Buffer(r5903, 'hex'));
common.equal(responder.computeSecret(new Buffer(gi, 'hex')).toString('hex'), gir);
// After setPrivateKey alone the key counts as not generated.
common.throws(function() { responder.getPublicKey(); }, 'You should generate ECDH keys first');

// Against the openssl tool's derivation.
o(['ecparam', '-name', 'prime256v1', '-genkey', '-noout', '-out', 'ec1.pem']);
o(['ecparam', '-name', 'prime256v1', '-genkey', '-noout', '-out', 'ec2.pem']);
o(['ec', '-in', 'ec2.pem', '-pubout', '-out', 'ec2.pub']);
var ecText = o(['ec', '-in', 'ec1.pem', '-text', '-noout']).toString();
var ecPeer = o(['ec', '-in', 'ec2.pem', '-text', '-noout']).toString();
var mine = crypto.createECDH('prime256v1');
mine.setPrivateKey(keys.textField(ecText, 'priv'), 'hex');
common.equal(mine.computeSecret(keys.textField(ecPeer, 'pub'), 'hex', 'hex'),
             o(['pkeyutl', '-derive', '-inkey', 'ec1.pem', '-peerkey', 'ec2.pub']).toString('hex'));

// Generated pairs agree on every curve kind; point forms.
['prime256v1', 'secp384r1', 'secp521r1', 'secp256k1'].forEach(function(curve) {
  var p = crypto.createECDH(curve), q = crypto.createECDH(curve);
  var pPub = p.generateKeys();
  q.generateKeys();
  common.equal(p.computeSecret(q.getPublicKey()).toString('hex'),
               q.computeSecret(pPub).toString('hex'), curve);
  var size = pPub.length;
  common.equal(p.getPublicKey(null, 'compressed').length, (size + 1) / 2);
  common.equal(p.getPublicKey(null, 'hybrid').length, size);
  common.equal(p.getPublicKey('hex', 4), pPub.toString('hex'));
  common.ok(p.getPrivateKey().length > 0);
  common.equal(q.computeSecret(p.getPublicKey(null, 'compressed')).toString('hex'),
               q.computeSecret(pPub).toString('hex'));
});

var ec = crypto.createECDH('prime256v1');
[
  [function() { crypto.createECDH(5); }, 'curve should be a string', TypeError],
  [function() { new (process.binding('crypto').ECDH)(5); }, 'curve should be a string', TypeError],
  [function() { crypto.createECDH('nope'); }, 'First argument should be a valid curve name'],
  [function() { ec.getPublicKey(); }, 'You should generate ECDH keys first'],
  [function() { ec.getPrivateKey(); }, 'You should generate ECDH keys first'],
  [function() { ec.getPublicKey(null, 'flat'); }, 'Bad format: flat', TypeError],
  [function() { ec._handle.getPublicKey(); }, /point conversion form/, TypeError],
  [function() { ec.computeSecret(new Buffer([4, 1, 2])); }, 'Failed to translate Buffer to a EC_POINT'],
  [function() { ec.setPublicKey(new Buffer([4, 1, 2])); }, 'Failed to translate Buffer to a EC_POINT'],
  [function() { ec._handle.setPrivateKey('x'); }, 'Not a buffer', TypeError],
  [function() { ec.computeSecret(new Buffer(gr, 'hex')); },
   'Failed to compute ECDH key'],
].forEach(function(c) { common.throws(c[0], c[1], c[2] || Error); });

// Another default encoding turns every key-agreement result into a string of it.
crypto.DEFAULT_ENCODING = 'hex';
var hexA = crypto.getDiffieHellman('modp1'), hexB = crypto.createECDH('prime256v1');
common.equal(typeof hexA.generateKeys(), 'string');
common.equal(hexA.getPrime(), crypto.getDiffieHellman('modp1')._handle.getPrime().toString('hex'));
common.equal(typeof hexA.computeSecret(hexA.getPublicKey(), 'hex'), 'string');
common.ok(/^04[0-9a-f]{128}$/.test(hexB.generateKeys()));
common.equal(hexB.getPublicKey(undefined, 'compressed').length, 66);
crypto.DEFAULT_ENCODING = 'buffer';
common.ok(Buffer.isBuffer(hexA.getPrime()));
