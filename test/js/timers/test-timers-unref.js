// Unreferenced timers never keep the process alive, but fire while something else does.
var common = require('../../common');

// Would hold the process for a day if unref did not work: the test then times out.
setTimeout(common.mustCall(function() {}, 0), 86400000).unref();
setInterval(common.mustCall(function() {}, 0), 86400000).unref();

// An unreferenced interval keeps its repeat while the keeper timer holds the loop, and lets
// the process end once the keeper is gone. (It may tick again meanwhile: the other timers
// below can still hold the loop, and the loop's last pass runs timers that came due.)
var keeper = setTimeout(function() { common.fail('keeper fired'); }, 86400000);
var ticks = 0;
var interval = setInterval(function() {
  common.equal(this, interval);
  if (++ticks === 3) clearTimeout(keeper);
}, 2);
interval.unref();
interval.ref();
interval.unref();

// A timeout unreferenced after its delay was partly used keeps its remaining time.
var timeout = setTimeout(common.mustCall(function() {}), 5);
timeout.unref();
timeout.ref();

// Unreferencing a cleared or already fired timeout arms nothing.
var cleared = setTimeout(common.mustCall(function() {}, 0), 1);
clearTimeout(cleared);
cleared.unref();
common.equal(cleared._handle, undefined);
var once = setTimeout(common.mustCall(function() {
  once.unref();
  common.equal(once._handle, undefined);
}), 1);

process.on('exit', function(code) {
  if (code === 0) common.ok(ticks >= 3);
});
