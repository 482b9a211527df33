// Internal idle timeouts that are overdue together fire in the order of their last activity,
// oldest first: a refresh moves an item behind the others, whether it was the newest or not,
// and an item taken out and made active again counts as new.
var common = require('../../common');
var timers = require('timers');

var fired = [];
var items = {};
['a', 'b', 'c', 'd', 'e'].forEach(function(name) {
  var it = { _onTimeout: function() { fired.push(name); } };
  timers.enroll(it, 5);
  items[name] = it;
});

['a', 'b', 'c', 'd', 'e'].forEach(function(name) { timers._unrefActive(items[name]); });
timers._unrefActive(items.b);  // from the middle
timers._unrefActive(items.a);  // the oldest
timers._unrefActive(items.a);  // already the newest
timers.unenroll(items.d);
timers.enroll(items.d, 5);
timers._unrefActive(items.d);
timers._unrefActive(items.c);

// All of them become due before the loop gets to the shared timer.
var until = Date.now() + 20;
while (Date.now() < until);
setTimeout(function() {}, 30);

process.on('exit', function(code) {
  if (code !== 0) return;
  common.deepEqual(fired, ['e', 'b', 'a', 'd', 'c']);
});
