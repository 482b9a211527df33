// Idle timeouts of arbitrary objects: enroll, active, unenroll and the shared unreferenced
// timer of internal timeouts.
var common = require('../../common');
var timers = require('timers');

[[3e9, 2147483647], [0, 0], [5, 5], [2.5, 2.5]].forEach(function(c) {
  var item = {};
  timers.enroll(item, c[0]);
  common.equal(item._idleTimeout, c[1], 'enroll ' + c[0]);
  common.equal(item._idleNext, item);
});
[-1, Infinity, -Infinity, NaN].forEach(function(v) {
  common.throws(function() { timers.enroll({}, v); },
                'msecs must be a non-negative finite number', RangeError);
});
['5', null, undefined, {}].forEach(function(v) {
  common.throws(function() { timers.enroll({}, v); }, 'msecs must be a number', TypeError);
});

// active starts the idle period; activity moves an item behind younger ones; unenroll
// stops it and a later active() is ignored.
var order = [];
function item(name, msecs) {
  var it = { _onTimeout: function() { order.push(name); } };
  timers.enroll(it, msecs);
  return it;
}
var a = item('a', 10), b = item('b', 10), c = item('c', 10);
timers.active(a);
timers.active(b);
timers.active(c);
timers.active(a);
timers.unenroll(c);
timers.active(c);
common.equal(c._idleTimeout, -1);

// Re-enrolling a linked item takes it out of its old list first.
var moved = item('moved', 10);
timers.active(moved);
timers.enroll(moved, 15);
timers.active(moved);

// Internal idle timeouts: refreshed more often than their timeout, they never fire.
var refreshed = { _onTimeout: common.mustCall(function() {}, 0) };
timers.enroll(refreshed, 1000);
timers._unrefActive(refreshed);
var refreshes = 0;
var refresher = setInterval(function() {
  timers._unrefActive(refreshed);
  if (++refreshes === 20) {
    clearInterval(refresher);
    timers.unenroll(refreshed);
  }
}, 1);

// Ones that are left alone fire at their own deadline, also after a longer one armed the
// shared timer: both short ones fire before the referenced 60 ms timer lets the process end,
// the long one never. (Overdue together on a loaded machine, they fire oldest first, so
// their order is not checked.)
var idleFired = [];
[60000, 30, 10].forEach(function(msecs) {
  var it = { _onTimeout: function() { idleFired.push(msecs); } };
  timers.enroll(it, msecs);
  timers._unrefActive(it);
});
// Zero, missing and negative durations are ignored.
[{}, { _idleTimeout: 0 }, { _idleTimeout: -1 }].forEach(function(it) {
  it._onTimeout = common.mustCall(function() {}, 0);
  timers._unrefActive(it);
});
setTimeout(function() {}, 60);

process.on('exit', function(code) {
  if (code !== 0) return;
  common.deepEqual(order, ['b', 'a', 'moved']);
  common.deepEqual(idleFired.sort(function(a, b) { return a - b; }), [10, 30]);
});
