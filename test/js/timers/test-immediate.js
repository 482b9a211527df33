// Immediates: queue order, immediates set from immediates, clearing, and the loop callback.
var common = require('../../common');

var order = [];
setImmediate(function() {
  order.push('a');
  setImmediate(function() { order.push('c'); });
});
setImmediate(function() { order.push('b'); });

// Immediates set from immediates wait for the next loop iteration, so a timer made due
// meanwhile runs before them. Due is judged by the loop's clock, which can lag the wall
// clock by tens of milliseconds on a loaded machine, so the wait watches that clock.
var Timer = process.binding('timer_wrap').Timer;
setImmediate(function() {
  setImmediate(function() {
    order.push('after poll');
    setTimeout(common.mustCall(afterLastImmediate), 1);
  });
  setTimeout(function() { order.push('timer'); }, 1);
  var start = Timer.now();
  while (Timer.now() - start < 2);
});

var cleared = setImmediate(common.mustCall(function() {}, 0));
clearImmediate(cleared);
clearImmediate(cleared);

// Once the last immediate has run the loop callback is off; clearing the last pending
// immediate turns it off too.
function afterLastImmediate() {
  common.equal(process._needImmediateCallback, false);
  var only = setImmediate(common.mustCall(function() {}, 0));
  common.equal(process._needImmediateCallback, true);
  clearImmediate(only);
  common.equal(process._needImmediateCallback, false);
}

process.on('exit', function(code) {
  if (code === 0) common.deepEqual(order, ['a', 'b', 'timer', 'c', 'after poll']);
});
