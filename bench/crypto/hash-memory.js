// hash-memory.js ALGORITHM MIB [READ]: MB/s of hashing MIB MiB with createHash in 1 MiB updates
// from memory, or, with READ, of a file read synchronously in READ-byte pieces, best of three.
var crypto = require('crypto');
var fs = require('fs');

var name = process.argv[2];
var total = (+process.argv[3]) << 20;
var file = process.argv[4], piece = +process.argv[5];

function fromMemory(data) {
  var h = crypto.createHash(name);
  for (var i = 0; i < total; i += data.length) h.update(data);
  return h.digest('hex');
}

function fromFile() {
  var h = crypto.createHash(name);
  var fd = fs.openSync(file, 'r');
  var b = new Buffer(piece), n;
  while ((n = fs.readSync(fd, b, 0, piece)) > 0) h.update(n === piece ? b : b.slice(0, n));
  fs.closeSync(fd);
  return h.digest('hex');
}

var data = file ? null : crypto.randomBytes(1 << 20);
var best = 0;
for (var r = 0; r < 3; r++) {
  var start = process.hrtime();
  if (file) fromFile(); else fromMemory(data);
  var t = process.hrtime(start);
  best = Math.max(best, total / 1e6 / (t[0] + t[1] / 1e9));
}
console.log(best.toFixed(0));
