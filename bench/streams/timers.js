// Timers created and fired per second: one million timeouts over 100 durations (1 to 100
// ms), then one million immediates. Prints "name<TAB>per second".
var N = 1000000;

function perSecond(start) {
  var d = process.hrtime(start);
  return Math.round(N / (d[0] + d[1] / 1e9));
}

// Schedules N callbacks with schedule(fn, i) and reports once the last one ran.
function measure(name, schedule, done) {
  var fired = 0;
  var start = process.hrtime();
  function fn() {
    if (++fired !== N) return;
    console.log(name + '\t' + perSecond(start));
    done();
  }
  for (var i = 0; i < N; i++) schedule(fn, i);
  return start;
}

var created = measure('setTimeout, 100 durations', function(fn, i) {
  setTimeout(fn, 1 + i % 100);
}, function() {
  measure('setImmediate', function(fn) {
    setImmediate(fn);
  }, function() {});
});
console.log('setTimeout created\t' + perSecond(created));
