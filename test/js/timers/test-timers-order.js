// Timers of one duration fire in creation order; clearing and re-arming from callbacks.
var common = require('../../common');

// A long list of one duration fires in order, and shares one loop timer.
var fired = [];
var handlesBefore = process._getActiveHandles().length;
for (var i = 0; i < 2000; i++) {
  setTimeout(function(n) { fired.push(n); }, 7, i);
  setTimeout(function() {}, 9);
}
common.equal(process._getActiveHandles().length, handlesBefore + 2,
             'one loop timer per duration');

// A timer cleared from inside another's callback in the same pass does not run.
var victim;
setTimeout(function() { clearTimeout(victim); }, 3);
victim = setTimeout(common.mustCall(function() {}, 0), 3);

// Arguments and receiver.
var withArgs = setTimeout(common.mustCall(function(a, b, c) {
  common.equal(this, withArgs);
  common.deepEqual([a, b, c], [1, 'two', undefined]);
}), 1, 1, 'two', undefined);
var immediate = setImmediate(common.mustCall(function(a) {
  common.equal(this, immediate);
  common.equal(a, 'x');
}), 'x');

// setInterval cleared from inside its callback does not re-arm.
var ticks = 0;
var interval = setInterval(common.mustCall(function(tag) {
  common.equal(tag, 'tag');
  common.equal(this, interval);
  if (++ticks === 3) clearInterval(interval);
}, 3), 2, 'tag');

// Bad delays become 1 ms; they never throw.
[0, -5, 'abc', 2147483648, NaN, undefined, null].forEach(function(delay) {
  var t = setTimeout(common.mustCall(function() {}), delay);
  common.equal(t._idleTimeout, 1, 'delay ' + delay);
});
var longest = setTimeout(common.mustCall(function() {}, 0), 2147483647);
common.equal(longest._idleTimeout, 2147483647);
clearTimeout(longest);

// clear functions ignore what is not a timer.
[null, undefined, 0, {}, 'x'].forEach(function(v) {
  clearTimeout(v);
  clearInterval(v);
  clearImmediate(v);
});

process.on('exit', function(code) {
  if (code !== 0) return;
  common.equal(fired.length, 2000);
  for (var i = 0; i < fired.length; i++)
    if (fired[i] !== i) common.fail('timer ' + fired[i] + ' fired at position ' + i);
  common.equal(ticks, 3);
});
