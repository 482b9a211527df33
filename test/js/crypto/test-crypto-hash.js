// Hashes: published digests, the string and stream paths, copies, errors, and agreement with
// the openssl command-line tool on the same bytes.
var common = require('../../common');
var crypto = require('crypto');
var spawnSync = require('child_process').spawnSync;

var million = new Buffer(1000000);
million.fill('a');
var two = 'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq';

// FIPS 180-2 examples, RFC 1320/1321, and the RIPEMD-160 authors' table.
[
  ['sha1', 'abc', 'a9993e364706816aba3e25717850c26c9cd0d89d'],
  ['sha1', two, '84983e441c3bd26ebaae4aa1f95129e5e54670f1'],
  ['sha1', million, '34aa973cd4c4daa4f61eeb2bdbad27316534016f'],
  ['sha224', 'abc', '23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7'],
  ['sha256', 'abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ['sha256', two, '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1'],
  ['sha256', million, 'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0'],
  ['sha384', 'abc', 'cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed' +
                    '8086072ba1e7cc2358baeca134c825a7'],
  ['sha512', 'abc', 'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a' +
                    '2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f'],
  ['md5', 'abc', '900150983cd24fb0d6963f7d28e17f72'],
  ['md4', 'abc', 'a448017aaf21d8525fc10ae87aa6729d'],
  ['ripemd160', 'abc', '8eb208f7e05d987a9b044a8e98c6b087f15a0bfc'],
  ['RSA-SHA256', '', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
].forEach(function(c) {
  var name = c[0] + '(' + String(c[1]).slice(0, 8) + ')';
  common.equal(crypto.createHash(c[0]).update(c[1]).digest('hex'), c[2], name);
  // The same bytes in pieces, and through the stream side.
  var bytes = new Buffer(c[1]), h = crypto.createHash(c[0]);
  for (var i = 0; i < bytes.length; i += 99991) h.update(bytes.slice(i, i + 99991));
  common.equal(h.digest('hex'), c[2], name + ' in pieces');
  var s = crypto.createHash(c[0]);
  s.setEncoding('hex');
  s.end(bytes);
  common.equal(s.read(), c[2], name + ' as a stream');
});

// Every output encoding of one digest.
var abc = new Buffer('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad', 'hex');
[
  ['hex', abc.toString('hex')],
  ['base64', 'ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='],
  ['base64url', 'ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0'],
  ['binary', abc.toString('binary')],
  ['latin1', abc.toString('binary')],
].forEach(function(c) {
  common.equal(crypto.createHash('sha256').update('abc').digest(c[0]), c[1], c[0]);
});
common.deepEqual(crypto.createHash('sha256').update('abc').digest(), abc);
common.deepEqual(crypto.createHash('sha256').update('abc').digest('buffer'), abc);

// Input encodings.
var sha1 = function(data, enc) { return crypto.createHash('sha1').update(data, enc).digest('hex'); };
common.equal(sha1('616263', 'hex'), sha1('abc'));
common.equal(sha1('YWJj', 'base64'), sha1('abc'));
common.equal(sha1('abc', 'ucs2'), sha1(new Buffer([97, 0, 98, 0, 99, 0])));
// Without an encoding, characters up to U+00FF are one byte each...
common.equal(sha1('\u00e9\u00ff'), sha1(new Buffer([0xe9, 0xff])));
common.equal(sha1('\u00e9', 'binary'), sha1(new Buffer([0xe9])));
// ...and a string holding a wider character is UTF-8, so it no longer equals the string of
// its low bytes.
common.equal(sha1('\u20ac'), sha1('\u20ac', 'utf8'));
common.ok(sha1('\u20ac') !== sha1('\u00ac'), 'a wide character keeps its high byte');
var streamed = crypto.createHash('sha1');
streamed.setEncoding('hex');
streamed.end('\u20ac');
common.equal(streamed.read(), sha1('\u20ac', 'utf8'));

// A hash used only through update and digest never builds stream state.
var plain = crypto.createHash('sha1');
plain.update('abc').digest();
common.ok(!plain.hasOwnProperty('_readableState'));
common.ok(crypto.createHash('sha1') instanceof require('stream').Transform);

// copy() carries on from the state at the time of the copy.
var first = crypto.createHash('sha256').update('ab');
var copy = first.copy();
first.update('x');
copy.update('c');
common.equal(copy.digest('hex'), abc.toString('hex'));
common.equal(first.digest('hex'), crypto.createHash('sha256').update('abx').digest('hex'));

// Errors.
var used = crypto.createHash('sha1');
used.digest();
[
  [function() { crypto.createHash(); }, 'Must give hashtype string as argument', Error],
  [function() { crypto.createHash('sha7'); }, 'Digest method not supported', Error],
  [function() { crypto.createHash('md2'); }, 'Digest method not supported', Error],
  [function() { used.digest(); }, 'Not initialized', Error],
  [function() { used.update('a'); }, 'HashUpdate fail', TypeError],
  [function() { used.copy(); }, 'Not initialized', Error],
  [function() { crypto.createHash('sha1').update(12); }, 'Not a string or buffer', TypeError],
  [function() { crypto.createHash('sha1').update('abc', 'hex'); }, 'Bad input string', TypeError],
  [function() { process.binding('crypto').Hash.prototype.update.call({}, 'a'); },
   'Illegal invocation', TypeError],
].forEach(function(c) { common.throws(c[0], c[1], c[2]); });

// The default encoding switches every result to strings.
crypto.DEFAULT_ENCODING = 'binary';
common.equal(crypto.createHash('sha256').update('abc').digest(), abc.toString('binary'));
crypto.DEFAULT_ENCODING = 'buffer';

// Every listed hash works, duplicates in capitals are gone, and the legacy ones are there.
var hashes = crypto.getHashes();
common.ok(hashes.indexOf('sha1') >= 0 && hashes.indexOf('SHA1') < 0);
common.ok(hashes.indexOf('md4') >= 0 && hashes.indexOf('ripemd160') >= 0);
common.deepEqual(hashes, hashes.slice().sort());
hashes.forEach(function(name) {
  common.ok(crypto.createHash(name).update('abc').digest().length > 0, name);
});

// The openssl tool agrees on random bytes.
var data = crypto.randomBytes(100000);
['md5', 'sha1', 'sha256', 'sha512', 'sha3-256', 'ripemd160'].forEach(function(name) {
  var r = spawnSync('openssl', ['dgst', '-' + name, '-r'], { input: data });
  common.equal(r.status, 0, 'openssl dgst -' + name);
  common.equal(r.stdout.toString().split(' ')[0], crypto.createHash(name).update(data).digest('hex'),
               name);
});

// The runtime reports the OpenSSL it carries: the one of the system's openssl tool, whose
// package it is linked from.
var version = spawnSync('openssl', ['version']).stdout.toString().split(' ')[1];
common.equal(process.versions.openssl, version);
common.equal(process.features.tls, true);
