// Ciphers: FIPS 197, SP 800-38A and GCM vectors, agreement with `openssl enc`, round trips of
// every listed cipher and of every mode in every encoding, the authenticated modes and errors.
var common = require('../../common');
var crypto = require('crypto');
var spawnSync = require('child_process').spawnSync;

function hex(s) { return new Buffer(s, 'hex'); }

function encrypt(name, key, iv, data, padding) {
  var c = crypto.createCipheriv(name, key, iv);
  if (padding === false) c.setAutoPadding(false);
  return Buffer.concat([c.update(data), c.final()]);
}

function decrypt(name, key, iv, data, padding) {
  var d = crypto.createDecipheriv(name, key, iv);
  if (padding === false) d.setAutoPadding(false);
  return Buffer.concat([d.update(data), d.final()]);
}

// [cipher, key, iv, plaintext, ciphertext], unpadded.
var k128 = '000102030405060708090a0b0c0d0e0f';
var k38a = '2b7e151628aed2a6abf7158809cf4f3c';
var p38a = '6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51';
[
  // FIPS 197 appendix C.
  ['aes-128-ecb', k128, '', '00112233445566778899aabbccddeeff', '69c4e0d86a7b0430d8cdb78070b4c55a'],
  ['aes-256-ecb', k128 + '101112131415161718191a1b1c1d1e1f', '', '00112233445566778899aabbccddeeff',
   '8ea2b7ca516745bfeafc49904b496089'],
  // SP 800-38A F.2.1, F.5.1, F.3.13, F.4.1.
  ['aes-128-cbc', k38a, k128, p38a,
   '7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2'],
  ['aes-128-ctr', k38a, 'f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff', p38a,
   '874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff'],
  ['aes-128-cfb', k38a, k128, p38a,
   '3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b'],
  ['aes-128-ofb', k38a, k128, p38a,
   '3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825'],
].forEach(function(c) {
  common.equal(encrypt(c[0], hex(c[1]), hex(c[2]), hex(c[3]), false).toString('hex'), c[4], c[0]);
  common.equal(decrypt(c[0], hex(c[1]), hex(c[2]), hex(c[4]), false).toString('hex'), c[3], c[0]);
});

// GCM test cases 1, 2 and 4 of McGrew and Viega's paper on the mode: [key, iv, plaintext, aad, ct, tag].
var gcm4key = 'feffe9928665731c6d6a8f9467308308';
[
  ['00000000000000000000000000000000', '000000000000000000000000', '', '', '',
   '58e2fccefa7e3061367f1d57a4e7455a'],
  ['00000000000000000000000000000000', '000000000000000000000000',
   '00000000000000000000000000000000', '', '0388dace60b6a392f328c2b971b2fe78',
   'ab6e47d42cec13bdf53a67b21257bddf'],
  [gcm4key, 'cafebabefacedbaddecaf888',
   'd9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24' +
   '49a6b525b16aedf5aa0de657ba637b39', 'feedfacedeadbeeffeedfacedeadbeefabaddad2',
   '42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5a' +
   'ac84aa051ba30b396a0aac973d58e091', '5bc94fbc3221a5db94fae95ae7121a47'],
].forEach(function(c, n) {
  var cipher = crypto.createCipheriv('aes-128-gcm', hex(c[0]), hex(c[1]));
  if (c[3]) cipher.setAAD(hex(c[3]));
  var ct = Buffer.concat([cipher.update(hex(c[2])), cipher.final()]);
  common.equal(ct.toString('hex'), c[4], 'gcm case ' + n);
  common.equal(cipher.getAuthTag().toString('hex'), c[5], 'gcm tag ' + n);

  var decipher = crypto.createDecipheriv('aes-128-gcm', hex(c[0]), hex(c[1]));
  if (c[3]) decipher.setAAD(hex(c[3]));
  decipher.setAuthTag(hex(c[5]));
  common.equal(Buffer.concat([decipher.update(ct), decipher.final()]).toString('hex'), c[2]);

  // A wrong tag, wrong data or a missing tag: an error, and none of the plaintext.
  [
    function(d) { d.setAuthTag(hex(c[5].replace(/^./, c[5][0] === '0' ? '1' : '0'))); return ct; },
    function(d) { d.setAuthTag(hex(c[5])); return Buffer.concat([ct, new Buffer([1])]); },
    function() { return ct; },
  ].forEach(function(spoil) {
    var d = crypto.createDecipheriv('aes-128-gcm', hex(c[0]), hex(c[1]));
    if (c[3]) d.setAAD(hex(c[3]));
    var data = spoil(d);
    common.equal(d.update(data).length, 0, 'plaintext held back');
    common.throws(function() { d.final(); }, 'Unsupported state or unable to authenticate data');
  });
});

// A truncated tag of an allowed length authenticates; a too-short one is refused.
var gcmKey = crypto.randomBytes(32), gcmIv = crypto.randomBytes(12);
var sealer = crypto.createCipheriv('aes-256-gcm', gcmKey, gcmIv);
var sealed = Buffer.concat([sealer.update('attack at dawn'), sealer.final()]);
var tag = sealer.getAuthTag();
common.equal(tag.length, 16);
var opener = crypto.createDecipheriv('aes-256-gcm', gcmKey, gcmIv);
opener.setAuthTag(tag.slice(0, 12));
common.equal(opener.update(sealed, null, 'utf8') + opener.final('utf8'), 'attack at dawn');
common.throws(function() {
  crypto.createDecipheriv('aes-256-gcm', gcmKey, gcmIv).setAuthTag(tag.slice(0, 1));
}, 'Invalid authentication tag length', TypeError);

// The openssl tool agrees, with a key and IV and with a password (EVP_BytesToKey, MD5, no salt).
var data = crypto.randomBytes(1000);
var key = crypto.randomBytes(32), iv = crypto.randomBytes(16);
[
  ['aes-256-cbc', ['-K', key.toString('hex'), '-iv', iv.toString('hex')],
   function() { return crypto.createCipheriv('aes-256-cbc', key, iv); }],
  ['aes-128-ctr', ['-K', key.slice(0, 16).toString('hex'), '-iv', iv.toString('hex')],
   function() { return crypto.createCipheriv('aes-128-ctr', key.slice(0, 16), iv); }],
  ['bf-cbc', ['-K', key.slice(0, 16).toString('hex'), '-iv', iv.slice(0, 8).toString('hex'),
              '-provider', 'legacy', '-provider', 'default'],
   function() { return crypto.createCipheriv('bf-cbc', key.slice(0, 16), iv.slice(0, 8)); }],
  ['aes-192-cbc', ['-pass', 'pass:open sesame', '-nosalt', '-md', 'md5'],
   function() { return crypto.createCipher('aes-192-cbc', 'open sesame'); }],
  ['des-ede3-cbc', ['-pass', 'pass:hunter2', '-nosalt', '-md', 'md5'],
   function() { return crypto.createCipher('des-ede3-cbc', 'hunter2'); }],
].forEach(function(c) {
  var r = spawnSync('openssl', ['enc', '-' + c[0]].concat(c[1]), { input: data });
  common.equal(r.status, 0, 'openssl enc -' + c[0] + ': ' + r.stderr);
  var cipher = c[2]();
  common.equal(Buffer.concat([cipher.update(data), cipher.final()]).toString('hex'),
               r.stdout.toString('hex'), c[0]);
});

// Every listed cipher takes back what it gave; key and IV lengths are found by trying.
function lengths(name) {
  for (var ivLength = 0; ivLength <= 16; ivLength++) {
    for (var keyLength = 1; keyLength <= 64; keyLength++) {
      try {
        crypto.createCipheriv(name, crypto.randomBytes(keyLength), crypto.randomBytes(ivLength));
        return [keyLength, ivLength];
      } catch (e) {
        if (e.message !== 'Invalid key length' && e.message !== 'Invalid IV length') throw e;
      }
    }
  }
  throw new Error('no key length for ' + name);
}
var ciphers = crypto.getCiphers();
common.ok(ciphers.indexOf('aes-128-ccm') < 0, 'modes that need the length in advance are left out');
['aes-256-gcm', 'des-ede3-cbc', 'bf-cbc', 'rc4', 'cast5-cbc', 'seed-cbc', 'chacha20-poly1305',
 'id-aes128-wrap'].forEach(function(name) {
  common.ok(ciphers.indexOf(name) >= 0, name + ' listed');
});
// The suites a default TLS server offers, in its order, TLS 1.3 ones first.
var suites = process.binding('crypto').getSSLCiphers();
common.ok(suites.length > 10);
common.ok(/^TLS_AES_/.test(suites[0]), suites[0]);
common.ok(suites.indexOf('ECDHE-RSA-AES128-GCM-SHA256') > 0);

ciphers.forEach(function(name) {
  var l = lengths(name);
  var key = crypto.randomBytes(l[0]), iv = crypto.randomBytes(l[1]);
  var plain = crypto.randomBytes(64);
  var c = crypto.createCipheriv(name, key, iv);
  var ct = Buffer.concat([c.update(plain), c.final()]);
  var d = crypto.createDecipheriv(name, key, iv);
  if (/gcm|ocb|poly1305/i.test(name)) d.setAuthTag(c.getAuthTag());
  common.equal(Buffer.concat([d.update(ct), d.final()]).toString('hex'), plain.toString('hex'), name);
});

// Each kind of mode in every input and output encoding, with and without a password.
var text = 'Pack my box with five dozen liquor jugs \u00e9\u00ff';
var inputs = { buffer: new Buffer(text, 'binary'), hex: new Buffer(text, 'binary').toString('hex'),
               base64: new Buffer(text, 'binary').toString('base64'), binary: text,
               latin1: text };
['aes-128-cbc', 'aes-192-ecb', 'aes-256-cfb8', 'aes-128-ofb', 'aes-256-ctr', 'aes-128-gcm',
 'aes-128-ocb', 'chacha20-poly1305', 'des-ede3-cbc', 'bf-cbc', 'rc4', 'camellia-256-cbc'].forEach(function(name) {
  var l = lengths(name);
  var key = crypto.randomBytes(l[0]), iv = crypto.randomBytes(l[1]);
  Object.keys(inputs).forEach(function(inEnc) {
    ['buffer', 'hex', 'base64', 'binary', 'latin1'].forEach(function(outEnc) {
      var kinds = [[crypto.createCipheriv, crypto.createDecipheriv, [key, iv]]];
      // The tag methods come only with a key and IV.
      if (!/gcm|ocb|poly1305/.test(name))
        kinds.push([crypto.createCipher, crypto.createDecipher, ['secret \u20ac']]);
      kinds.forEach(function(kind) {
        var c = kind[0].apply(null, [name].concat(kind[2]));
        var ct = c.update(inputs[inEnc], inEnc === 'buffer' ? undefined : inEnc, outEnc);
        var rest = c.final(outEnc);
        var d = kind[1].apply(null, [name].concat(kind[2]));
        if (/gcm|ocb|poly1305/.test(name)) d.setAuthTag(c.getAuthTag());
        var both = outEnc === 'buffer' ? Buffer.concat([ct, rest]) : ct + rest;
        var back = d.update(both, outEnc === 'buffer' ? undefined : outEnc, 'binary') +
            d.final('binary');
        common.equal(back, text, name + ' ' + inEnc + ' -> ' + outEnc);
      });
    });
  });
});

// A password with a wide character is UTF-8, so it does not meet the password of its low bytes.
function withPassword(password) {
  var c = crypto.createCipher('aes-128-cbc', password);
  return c.update('x', 'utf8', 'hex') + c.final('hex');
}
common.equal(withPassword('\u20ac'), withPassword(new Buffer('\u20ac', 'utf8')));
common.ok(withPassword('\u20ac') !== withPassword('\u00ac'));

// Cipher input: a string with a wide character and no encoding is UTF-8.
var ctrKey = crypto.randomBytes(16), ctrIv = crypto.randomBytes(16);
function ctr(data, enc) {
  var c = crypto.createCipheriv('aes-128-ctr', ctrKey, ctrIv);
  return c.update(data, enc, 'hex') + c.final('hex');
}
common.equal(ctr('\u20ac'), ctr(new Buffer('\u20ac', 'utf8')));
common.ok(ctr('\u20ac') !== ctr('\u00ac'));
common.equal(ctr('\u00e9'), ctr(new Buffer([0xe9])));

// utf8 output split inside a character comes out once the character is whole.
var euroKey = crypto.randomBytes(16), euroIv = crypto.randomBytes(16);
var euroCt = encrypt('aes-128-ctr', euroKey, euroIv, new Buffer('a\u20acb', 'utf8'));
var dec = crypto.createDecipheriv('aes-128-ctr', euroKey, euroIv);
var pieces = [];
for (var i = 0; i < euroCt.length; i++) pieces.push(dec.update(euroCt.slice(i, i + 1), null, 'utf-8'));
common.throws(function() { dec.update(new Buffer(0), null, 'hex'); }, 'Cannot change encoding');
pieces.push(dec.final('utf8'));
common.deepEqual(pieces, ['a', '', '', '\u20ac', 'b', '']);

// Padding: off, the data must fill whole blocks; a wrong key fails to unpad.
common.throws(function() { encrypt('aes-128-cbc', key.slice(0, 16), iv, new Buffer(15), false); },
              /wrong final block length|data not multiple/);
common.equal(encrypt('aes-128-cbc', key.slice(0, 16), iv, new Buffer(16), false).length, 16);
common.equal(encrypt('aes-128-cbc', key.slice(0, 16), iv, new Buffer(16)).length, 32);
// A changed last byte of the IV changes only the last padding byte (7 becomes 6): always a
// padding error, where changing the ciphertext itself gives valid padding one time in 256.
common.throws(function() {
  var ct = encrypt('aes-128-cbc', key.slice(0, 16), iv, new Buffer('some text'));
  var changed = new Buffer(iv);
  changed[15] ^= 1;
  decrypt('aes-128-cbc', key.slice(0, 16), changed, ct);
}, /bad decrypt/);

// Streams: a cipher piped into a decipher, and an authentication failure as an error event.
var plain = crypto.randomBytes(100000);
var cs = crypto.createCipheriv('aes-256-gcm', gcmKey, gcmIv);
var out = [];
cs.on('data', function(b) { out.push(b); });
cs.on('end', common.mustCall(function() {
  var ct = Buffer.concat(out);
  var good = crypto.createDecipheriv('aes-256-gcm', gcmKey, gcmIv);
  good.setAuthTag(cs.getAuthTag());
  var back = [];
  good.on('data', function(b) { back.push(b); });
  good.on('end', common.mustCall(function() {
    common.equal(Buffer.concat(back).toString('hex'), plain.toString('hex'));
  }));
  good.end(ct);

  var bad = crypto.createDecipheriv('aes-256-gcm', gcmKey, gcmIv);
  bad.setAuthTag(new Buffer(16));
  var leaked = 0;
  bad.on('data', function(b) { leaked += b.length; });
  bad.on('error', common.mustCall(function(err) {
    common.equal(err.message, 'Unsupported state or unable to authenticate data');
    common.equal(leaked, 0);
  }));
  bad.end(ct);
}));
for (var j = 0; j < plain.length; j += 7000) cs.write(plain.slice(j, j + 7000));
cs.end();

// Errors.
var done = crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv);
done.final();
var gcmOpen = crypto.createCipheriv('aes-128-gcm', key.slice(0, 16), iv.slice(0, 12));
[
  [function() { crypto.createCipheriv('aes-128-nope', key, iv); }, 'Unknown cipher'],
  [function() { crypto.createCipher('aes-128-ccm', 'pw'); }, 'Unknown cipher'],
  [function() { crypto.createCipheriv('aes-128-cbc', key, iv); }, 'Invalid key length'],
  [function() { crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv.slice(0, 8)); },
   'Invalid IV length'],
  [function() { crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), ''); }, 'Invalid IV length'],
  [function() { crypto.createCipheriv('aes-128-gcm', key.slice(0, 16), iv); }, 'Invalid IV length'],
  [function() { done.update('x'); }, 'Trying to add data in unsupported state'],
  [function() { done.final(); }, 'Unsupported state'],
  [function() { done.getAuthTag(); }, 'Attempting to get auth tag in unsupported state'],
  [function() { gcmOpen.getAuthTag(); }, 'Attempting to get auth tag in unsupported state'],
  [function() { gcmOpen.setAuthTag(new Buffer(16)); }, 'Attempting to set auth tag in unsupported state'],
  [function() { gcmOpen.setAuthTag('x'); }, 'Argument must be a Buffer', TypeError],
  [function() { crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv).setAAD(new Buffer(1)); },
   'Attempting to set AAD in unsupported state'],
  [function() { gcmOpen.setAAD('x'); }, 'Not a buffer', TypeError],
  [function() { crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv).update(7); },
   'Not a string or buffer', TypeError],
  [function() { crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv).update('a', 'hex'); },
   'Bad input string', TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2]); });
// ECB takes no IV, and an empty one is accepted.
common.equal(encrypt('aes-128-ecb', key.slice(0, 16), new Buffer(0), new Buffer(16), false).length, 16);
// setAutoPadding after final does nothing; the chained form returns the object.
common.equal(done.setAutoPadding(false), done);

// Under another default encoding, update and final give strings; finaltol is final.
crypto.DEFAULT_ENCODING = 'base64';
var c64 = crypto.createCipheriv('aes-128-cbc', key.slice(0, 16), iv);
var text64 = c64.update('some text', 'utf8') + c64.final();
var d64 = crypto.createDecipheriv('aes-128-cbc', key.slice(0, 16), iv);
common.equal(d64.update(text64, 'base64', 'utf8') + d64.finaltol('utf8'), 'some text');
common.equal(crypto.Decipher.prototype.finaltol, crypto.Decipher.prototype.final);
crypto.DEFAULT_ENCODING = 'buffer';
