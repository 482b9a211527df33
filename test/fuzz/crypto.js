// The crypto binding's inputs on any bytes: a hash or HMAC fed the text in pieces, each
// decoded from an encoding, equals one fed the decoded bytes whole; a cipher's output in
// pieces deciphers to the input; deciphering any bytes gives bytes or an Error.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var crypto = require('crypto');

var hashes = ['md5', 'sha1', 'sha256', 'sha512'];
var encodings = ['utf8', 'hex', 'base64', 'binary'];
var key = new Buffer('0123456789abcdef');
var iv = new Buffer('fedcba9876543210');

fuzz(function(data) {
  if (data.length < 2) return;
  var algorithm = hashes[data[0] & 3];
  var enc = encodings[(data[0] >> 2) & 3];
  var text = data.slice(2).toString('binary');
  var cut = data[1] % (text.length + 1);
  var pieces = [text.slice(0, cut), text.slice(cut)];
  var bytes;
  try {
    bytes = Buffer.concat(pieces.map(function(p) { return new Buffer(p, enc); }));
  } catch (e) {
    check(enc === 'hex' && e instanceof TypeError, enc + ' refused: ' + e);
    return;  // no bytes to compare with
  }

  var whole = crypto.createHash(algorithm).update(bytes).digest('hex');
  var hash = crypto.createHash(algorithm);
  pieces.forEach(function(p) { hash.update(p, enc); });
  check(hash.digest('hex') === whole, algorithm + ' of ' + enc + ' pieces');

  var hmac = crypto.createHmac(algorithm, pieces[0]);
  pieces.forEach(function(p) { hmac.update(p, enc); });
  check(hmac.digest('hex') === crypto.createHmac(algorithm, new Buffer(pieces[0], 'binary'))
                                     .update(bytes).digest('hex'), 'hmac ' + algorithm);

  var cipher = crypto.createCipheriv('aes-128-cbc', key, iv);
  var sealed = Buffer.concat([cipher.update(bytes.slice(0, cut)), cipher.update(bytes.slice(cut)),
                              cipher.final()]);
  var decipher = crypto.createDecipheriv('aes-128-cbc', key, iv);
  var opened = Buffer.concat([decipher.update(sealed.slice(0, cut)),
                              decipher.update(sealed.slice(cut)), decipher.final()]);
  check(opened.equals(bytes), 'cipher round trip');

  var any = crypto.createDecipheriv('aes-128-cbc', key, iv);
  try {
    check(Buffer.isBuffer(Buffer.concat([any.update(data), any.final()])), 'deciphered');
  } catch (e) {
    check(e instanceof Error, 'decipher threw ' + e);
  }
});
