// For the bare engine: MB/s of copying bytes into the same typed array (a memcpy between
// cached buffers) and into a new one each time (a memcpy to fresh memory, as any conversion
// result needs), per size. Prints "size set-MB/s new-MB/s" lines.
function best(n, fn) {
  var top = 0;
  for (var run = 0; run < 5; run++) {
    var calls = 0, start = now(), elapsed;
    do {
      fn();
      calls++;
      elapsed = now() - start;
    } while (elapsed < 100);
    top = Math.max(top, calls * n / elapsed / 1048.576);
  }
  return top.toFixed(0);
}

[64 * 1024, 1024 * 1024, 16 * 1024 * 1024].forEach(function(n) {
  var from = new Uint8Array(n), to = new Uint8Array(n);
  for (var i = 0; i < n; i++) from[i] = 32 + i % 95;
  print(n + ' ' + best(n, function() { to.set(from); }) + ' ' +
        best(n, function() { new Uint8Array(from); }));
});
