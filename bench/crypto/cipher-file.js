// cipher-file.js CIPHER KEY IV IN OUT: encrypts IN into OUT through a cipher stream (key and IV
// in hex).
var crypto = require('crypto');
var fs = require('fs');

var a = process.argv;
var cipher = crypto.createCipheriv(a[2], new Buffer(a[3], 'hex'), new Buffer(a[4], 'hex'));
fs.createReadStream(a[5], { highWaterMark: 1 << 20 }).pipe(cipher).pipe(fs.createWriteStream(a[6]));
