// pbkdf2.js REQUESTS: milliseconds until REQUESTS concurrent pbkdf2 calls (SHA-256, 10^6
// iterations, 32-byte keys) have all completed on the thread pool.
var crypto = require('crypto');

var requests = +process.argv[2];
var left = requests;
var start = process.hrtime();
for (var i = 0; i < requests; i++) {
  crypto.pbkdf2('password' + i, 'salt', 1000000, 32, 'sha256', function(err) {
    if (err) throw err;
    if (--left > 0) return;
    var t = process.hrtime(start);
    console.log((t[0] * 1e3 + t[1] / 1e6).toFixed(0));
  });
}
