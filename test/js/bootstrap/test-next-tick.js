var common = require('../../common');

// Ticks queued before the tick queue starts run first, then the promise jobs, then ticks
// queued by ticks; all after synchronous code.
var order = [];
Promise.resolve().then(function() { order.push('promise 1'); })
                 .then(function() { order.push('promise 2'); });
process.nextTick(function() {
  order.push('tick 1');
  process.nextTick(function() { order.push('tick nested'); });
});
process.nextTick(function() { order.push('tick 2'); });
order.push('sync');

// 10 001 ticks: the queue is compacted past 10 000 and every one runs in order.
var count = 0;
var ok = true;
for (var i = 0; i < 10001; i++) {
  (function(n) {
    process.nextTick(function() {
      if (n !== count) ok = false;
      count++;
    });
  })(i);
}

process.on('exit', function() {
  common.deepEqual(order, ['sync', 'tick 1', 'tick 2', 'promise 1', 'promise 2', 'tick nested']);
  common.equal(count, 10001);
  common.ok(ok, 'ticks ran in order');
});
