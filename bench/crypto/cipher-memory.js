// cipher-memory.js CIPHER MIB WRITE: MB/s of encrypting MIB MiB held in memory through a cipher
// stream in writes of WRITE bytes, best of three.
var crypto = require('crypto');

var name = process.argv[2];
var total = (+process.argv[3]) << 20;
var chunk = crypto.randomBytes(+process.argv[4]);
var keyLength = /256/.test(name) ? 32 : 16;
var ivLength = /gcm/.test(name) ? 12 : 16;

function run() {
  var cipher = crypto.createCipheriv(name, crypto.randomBytes(keyLength), crypto.randomBytes(ivLength));
  var out = 0;
  cipher.on('data', function(b) { out += b.length; });
  var start = process.hrtime();
  for (var done = 0; done < total; done += chunk.length) cipher.write(chunk);
  cipher.end();
  var t = process.hrtime(start);
  if (out < total) throw new Error('short output: ' + out);
  return total / 1e6 / (t[0] + t[1] / 1e9);
}

var best = 0;
for (var i = 0; i < 3; i++) best = Math.max(best, run());
console.log(best.toFixed(0));
