// A throwing timer or immediate does not skip the others due in the same pass: they run on
// the next tick, once uncaughtException has handled the error.
var common = require('../../common');

var events = [];
process.on('uncaughtException', common.mustCall(function(e) {
  events.push('caught ' + e.message);
}, 3));

setTimeout(function() { events.push('t1'); }, 5);
setTimeout(function() { events.push('t2'); throw new Error('timer'); }, 5);
setTimeout(function() { events.push('t3'); }, 5);
setTimeout(function() { events.push('t4'); }, 5);

setImmediate(function() { events.push('i1'); throw new Error('immediate'); });
setImmediate(function() {
  events.push('i2');
  setImmediate(function() { events.push('i4'); });
});
setImmediate(function() { events.push('i3'); });

// An internal idle timeout that throws does not lose the others due with it.
var timers = require('timers');
function idle(name, fail) {
  var item = { _onTimeout: function() {
    events.push(name);
    if (fail) throw new Error(name);
  } };
  timers.enroll(item, 4);
  timers._unrefActive(item);
}
idle('u1', true);
idle('u2');
// Keeps the loop alive for the unreferenced idle timer.
setTimeout(function() {}, 50);

process.on('exit', function(code) {
  if (code !== 0) return;
  function slice(prefix) {
    return events.filter(function(e) { return e[0] === prefix; });
  }
  common.deepEqual(slice('t'), ['t1', 't2', 't3', 't4']);
  common.deepEqual(slice('i'), ['i1', 'i2', 'i3', 'i4']);
  common.deepEqual(slice('u'), ['u1', 'u2']);
  common.ok(events.indexOf('caught timer') === events.indexOf('t2') + 1, events.join());
  common.ok(events.indexOf('caught immediate') === events.indexOf('i1') + 1, events.join());
});
