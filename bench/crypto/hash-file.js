// hash-file.js ALGORITHM FILE: prints the digest of FILE read as a stream through createHash.
var crypto = require('crypto');
var fs = require('fs');

var hash = crypto.createHash(process.argv[2]);
hash.setEncoding('hex');
fs.createReadStream(process.argv[3], { highWaterMark: 1 << 20 }).pipe(hash);
hash.on('finish', function() { console.log(hash.read()); });
