// Inflates SIZE bytes of zeros, made from a few hundred KiB of input, through a reader that
// takes one piece per turn of the loop; prints the highest resident set seen, in MiB.
'use strict';

var zlib = require('zlib');
var Writable = require('stream').Writable;

var size = Number(process.argv[2]);
var piece = new Buffer(1 << 20).fill(0);
var deflate = zlib.createDeflate({ level: 1 });
var bomb = [];
deflate.on('data', function(c) { bomb.push(c); });
deflate.on('end', inflate);
for (var left = size; left > 0; left -= piece.length) deflate.write(piece);
deflate.end();

function inflate() {
  var peak = 0, received = 0;
  var reader = new Writable();
  reader._write = function(chunk, encoding, cb) {
    received += chunk.length;
    if ((received & 0x3fffff) < chunk.length) peak = Math.max(peak, process.memoryUsage().rss);
    setImmediate(cb);
  };
  reader.on('finish', function() {
    if (received !== size) throw new Error('inflated ' + received + ' of ' + size);
    console.log((Math.max(peak, process.memoryUsage().rss) / 1048576).toFixed(0));
  });
  var inflate = zlib.createInflate();
  inflate.pipe(reader);
  inflate.end(Buffer.concat(bomb));
}
