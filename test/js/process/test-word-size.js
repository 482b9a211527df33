// Values whose width differs between the 32-bit and the 64-bit build: the architecture name, the
// 64-bit nanosecond clock carried in two unsigned 32-bit halves, and memory sizes.
var common = require('../../common');

common.equal(process.config.variables.target_arch, process.arch);

function isUint32(v) {
  return typeof v === 'number' && v >= 0 && v <= 0xffffffff && Math.floor(v) === v;
}

// hrtime(previous): the difference from a previous reading, each half of which is read as an
// unsigned 32-bit number. Expected whole seconds; elapsed time may add a little.
var t = process.hrtime();
var cases = [
  [[t[0], t[1]], 0],
  [[t[0] - 10, t[1]], 10],                      // 10^10 ns needs more than 32 bits
  [[t[0] - 3, t[1] + 3e9], 0],                  // nanoseconds above 2^31 stay positive
  [[t[0] + 4294967296, t[1]], 0],               // seconds wrap at 2^32
  [[t[0] - 4, t[1] - 4294967296 + 1e9], 3],     // and so do nanoseconds
];
cases.forEach(function(c) {
  var d = process.hrtime(c[0]);
  var what = 'hrtime(' + JSON.stringify(c[0]) + ') = ' + JSON.stringify(d);
  common.ok(d.length === 2 && isUint32(d[0]) && isUint32(d[1]) && d[1] < 1e9, what);
  common.ok(d[0] >= c[1] && d[0] < c[1] + 5, what);
});

// The halves of two readings compare as one 64-bit count.
var a = process.hrtime();
var b = process.hrtime([0, 0]);
common.ok(b[0] > a[0] || (b[0] === a[0] && b[1] >= a[1]),
          JSON.stringify(a) + ' then ' + JSON.stringify(b));

// memoryUsage: byte counts that grow with what the program keeps.
function check(mem) {
  ['rss', 'heapTotal', 'heapUsed'].forEach(function(k) {
    common.ok(Number.isInteger(mem[k]) && mem[k] > 0, k + ' = ' + mem[k]);
  });
  common.ok(mem.heapUsed <= mem.heapTotal, JSON.stringify(mem));
}
var before = process.memoryUsage();
check(before);
var kept = [];
for (var i = 0; i < 1e6; i++) kept.push({ n: i });
var after = process.memoryUsage();
check(after);
var grown = 8 * 1024 * 1024;   // a million objects take at least 8 bytes each
common.ok(after.heapUsed - before.heapUsed >= grown, JSON.stringify([before, after]));
common.ok(after.rss - before.rss >= grown, JSON.stringify([before, after]));
common.equal(kept.length, 1e6);
