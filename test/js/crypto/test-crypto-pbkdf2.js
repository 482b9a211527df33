// PBKDF2: the RFC 6070 and RFC 7914 vectors in both forms, string handling and argument errors.
var common = require('../../common');
var crypto = require('crypto');

// [password, salt, iterations, key length, digest, key]
var vectors = [
  ['password', 'salt', 1, 20, undefined, '0c60c80f961f0e71f3a9b524af6012062fe037a6'],
  ['password', 'salt', 2, 20, 'sha1', 'ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957'],
  ['password', 'salt', 4096, 20, 'sha1', '4b007901b765489abead49d926f721d065a429c1'],
  ['passwordPASSWORDpassword', 'saltSALTsaltSALTsaltSALTsaltSALTsalt', 4096, 25, 'sha1',
   '3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038'],
  ['pass\u0000word', 'sa\u0000lt', 4096, 16, 'sha1', '56fa6aa75548099dcc37d7f03425e0c3'],
  [new Buffer('passwd'), new Buffer('salt'), 1, 64, 'sha256',
   '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77e' +
   'f317c71b845b1e30bd509112041d3a19783'],
];
vectors.forEach(function(v) {
  var key = crypto.pbkdf2Sync(v[0], v[1], v[2], v[3], v[4]);
  common.ok(Buffer.isBuffer(key));
  common.equal(key.toString('hex'), v[5]);
  var done = common.mustCall(function(err, k) {
    common.equal(err, undefined);
    common.equal(k.toString('hex'), v[5]);
  });
  if (v[4] === undefined) crypto.pbkdf2(v[0], v[1], v[2], v[3], done);
  else crypto.pbkdf2(v[0], v[1], v[2], v[3], v[4], done);
});

// A digest that is not a string means SHA-1; a key of no bytes is empty.
common.equal(crypto.pbkdf2Sync('password', 'salt', 1, 20, 5).toString('hex'), vectors[0][5]);
common.equal(crypto.pbkdf2Sync('password', 'salt', 1, 0).length, 0);
// A password with a wide character is UTF-8 and so differs from the one of its low bytes.
common.equal(crypto.pbkdf2Sync('\u20ac', 's', 1, 8).toString('hex'),
             crypto.pbkdf2Sync(new Buffer('\u20ac', 'utf8'), 's', 1, 8).toString('hex'));
common.ok(crypto.pbkdf2Sync('\u20ac', 's', 1, 8).toString('hex') !==
          crypto.pbkdf2Sync('\u00ac', 's', 1, 8).toString('hex'));
common.equal(crypto.pbkdf2Sync('\u00e9', 's', 1, 8).toString('hex'),
             crypto.pbkdf2Sync(new Buffer([0xe9]), 's', 1, 8).toString('hex'));

// Under another default encoding both forms give strings.
crypto.DEFAULT_ENCODING = 'hex';
common.equal(crypto.pbkdf2Sync('password', 'salt', 1, 20), vectors[0][5]);
crypto.pbkdf2('password', 'salt', 1, 20, common.mustCall(function(err, key) {
  common.equal(key, vectors[0][5]);
}));
crypto.DEFAULT_ENCODING = 'buffer';

// OpenSSL refuses zero iterations: the callback gets the error.
crypto.pbkdf2('password', 'salt', 0, 20, 'sha1', common.mustCall(function(err, key) {
  common.equal(err.message, 'PBKDF2 Error');
  common.equal(key, undefined);
}));
common.throws(function() { crypto.pbkdf2Sync('password', 'salt', 0, 20); }, 'PBKDF2 Error');

var PBKDF2 = process.binding('crypto').PBKDF2;
var pw = new Buffer('pw');
[
  [function() { crypto.pbkdf2('password', 'salt', 1, 20); }, 'No callback provided to pbkdf2', Error],
  [function() { PBKDF2(pw, pw, 1, 20); }, 'Bad parameter'],
  [function() { PBKDF2('pw', pw, 1, 20, 'sha1'); }, 'Not a buffer'],
  [function() { PBKDF2(pw, 'pw', 1, 20, 'sha1'); }, 'Not a buffer'],
  [function() { crypto.pbkdf2Sync('p', 's', '1', 20); }, 'Iterations not a number'],
  [function() { crypto.pbkdf2Sync('p', 's', -1, 20); }, 'Bad iterations'],
  [function() { crypto.pbkdf2Sync('p', 's', 1, '20'); }, 'Key length not a number'],
  [function() { crypto.pbkdf2Sync('p', 's', 1, -1); }, 'Bad key length'],
  [function() { crypto.pbkdf2Sync('p', 's', 1, 0x40000000); }, 'Bad key length'],
  [function() { crypto.pbkdf2Sync('p', 's', 1, 20, 'sha7'); }, 'Bad digest name'],
  [function() { crypto.pbkdf2('p', 's', 1, 20, 'sha7', function() {}); }, 'Bad digest name'],
].forEach(function(c) { common.throws(c[0], c[1], c[2] || TypeError); });
