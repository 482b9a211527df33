// MB/s of decoding ASCII-only UTF-8 into strings, per size, as the bare engine's memcpy
// measure does it. Prints "size MB/s" lines.
function now() {
  var t = process.hrtime();
  return t[0] * 1e3 + t[1] / 1e6;
}
var sizes = [64 * 1024, 1024 * 1024, 16 * 1024 * 1024];
sizes.forEach(function(n) {
  var bytes = new Buffer(n);
  for (var i = 0; i < n; i++) bytes[i] = 32 + i % 95;
  var best = 0;
  for (var run = 0; run < 5; run++) {
    var calls = 0, start = now(), elapsed;
    do {
      bytes.toString('utf8');
      calls++;
      elapsed = now() - start;
    } while (elapsed < 100);
    best = Math.max(best, calls * n / elapsed / 1048.576);
  }
  console.log(n + ' ' + best.toFixed(0));
});
