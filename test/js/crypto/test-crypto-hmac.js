// HMAC: the RFC 4231 vectors, keys as strings and Buffers, the stream side and errors.
var common = require('../../common');
var crypto = require('crypto');

function fill(byte, n) {
  var b = new Buffer(n);
  b.fill(byte);
  return b;
}
var seq = new Buffer(25);
for (var i = 0; i < 25; i++) seq[i] = i + 1;

// RFC 4231 test cases 1-4, 6 and 7: [key, data, SHA-224, SHA-256, SHA-384, SHA-512].
[
  [fill(0x0b, 20), 'Hi There',
   '896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22',
   'b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7',
   'afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6',
   '87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4' +
   'be9d914eeb61f1702e696c203a126854'],
  ['Jefe', 'what do ya want for nothing?',
   'a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44',
   '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843',
   'af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649',
   '164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd' +
   'caeab1a34d4a6b4b636e070a38bce737'],
  [fill(0xaa, 20), fill(0xdd, 50),
   '7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea',
   '773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe',
   '88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27',
   'fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807' +
   'b946a337bee8942674278859e13292fb'],
  [seq, fill(0xcd, 50),
   '6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a',
   '82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b',
   '3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb',
   'b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063' +
   'a5f19741120c4f2de2adebeb10a298dd'],
  [fill(0xaa, 131), 'Test Using Larger Than Block-Size Key - Hash Key First',
   '95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e',
   '60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54',
   '4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952',
   '80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52' +
   '95e64f73f63f0aec8b915a985d786598'],
  [fill(0xaa, 131), 'This is a test using a larger than block-size key and a larger than block-size ' +
   'data. The key needs to be hashed before being used by the HMAC algorithm.',
   '3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1',
   '9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2',
   '6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e',
   'e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15' +
   '134676fb6de0446065c97440fa8c6a58'],
].forEach(function(c, n) {
  ['sha224', 'sha256', 'sha384', 'sha512'].forEach(function(hash, k) {
    var name = 'case ' + (n + 1) + ' ' + hash;
    common.equal(crypto.createHmac(hash, c[0]).update(c[1]).digest('hex'), c[2 + k], name);
    var s = crypto.createHmac(hash, c[0]);
    s.setEncoding('hex');
    s.end(c[1]);
    common.equal(s.read(), c[2 + k], name + ' as a stream');
  });
});

// An empty key is a key of no bytes (checked against the openssl tool's
// `dgst -sha256 -hmac ''`).
var r = require('child_process').spawnSync('openssl', ['dgst', '-sha256', '-r', '-hmac', ''],
                                           { input: new Buffer('x') });
common.equal(r.stdout.toString().split(' ')[0],
             '4cbc96099a6467ce002461f10549b4898265ebe6188b45efacc44293516e62c4');
common.equal(crypto.createHmac('sha256', '').update('x').digest('hex'),
             '4cbc96099a6467ce002461f10549b4898265ebe6188b45efacc44293516e62c4');

// A string key with a character above U+00FF is UTF-8; narrower ones are one byte each.
common.equal(crypto.createHmac('sha1', '\u20ac').update('x').digest('hex'),
             crypto.createHmac('sha1', new Buffer('\u20ac', 'utf8')).update('x').digest('hex'));
common.ok(crypto.createHmac('sha1', '\u20ac').update('x').digest('hex') !==
          crypto.createHmac('sha1', '\u00ac').update('x').digest('hex'));
common.equal(crypto.createHmac('sha1', '\u00e9').update('x').digest('hex'),
             crypto.createHmac('sha1', new Buffer([0xe9])).update('x').digest('hex'));

// The native digest before init, or a second digest, is empty rather than an error.
var Native = process.binding('crypto').Hmac;
common.deepEqual(new Native().digest(), new Buffer(0));
common.equal(new Native().digest('hex'), '');
var once = crypto.createHmac('md5', 'k');
once.digest();
common.equal(once.digest('hex'), '');

[
  [function() { crypto.createHmac('sha7', 'k'); }, 'Unknown message digest', Error],
  [function() { crypto.createHmac(null, 'k'); }, 'Must give hashtype string as argument', Error],
  [function() { crypto.createHmac('sha1', 5); }, 'Not a buffer', TypeError],
  [function() { crypto.createHmac('sha1', 'k').update({}); }, 'Not a string or buffer', TypeError],
  [function() { once.update('x'); }, 'HmacUpdate fail', TypeError],
  [function() { new Native().update('x'); }, 'HmacUpdate fail', TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2]); });

// The legacy digests work under HMAC too.
common.equal(crypto.createHmac('ripemd160', 'key').update('x').digest().length, 20);
