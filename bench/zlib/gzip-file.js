// Compresses (gzip) or decompresses (gunzip) standard input to standard output through the
// stream classes, between file streams as a program working on files would.
'use strict';

var fs = require('fs');
var zlib = require('zlib');

var transform = process.argv[2] === 'gzip' ? zlib.createGzip({ level: 6 }) : zlib.createGunzip();
fs.createReadStream(null, { fd: 0 }).pipe(transform).pipe(fs.createWriteStream(null, { fd: 1 }));
