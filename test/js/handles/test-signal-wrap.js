// Signal handles and the process signal events built on them.
var common = require('../../common');
var Signal = process.binding('signal_wrap').Signal;
var t = process.binding('test_wrap');

// Invalid signal numbers fail to start and deliver nothing.
var bad = new Signal();
bad.onsignal = common.mustCall(function() {}, 0);
[-1, 0, 100000].forEach(function(signum) {
  common.ok(bad.start(signum) < 0, 'signal ' + signum);
});
bad.close();

// A watcher calls onsignal with the number.
var SIGUSR2 = process.binding('constants').SIGUSR2;
var direct = new Signal();
direct.onsignal = common.mustCall(function(signum) {
  common.equal(this, direct);
  common.equal(signum, SIGUSR2);
  direct.close();
  step2();
});
common.equal(direct.start(SIGUSR2), 0);
process.kill(process.pid, 'SIGUSR2');

// Two listeners share one unreferenced watcher; it is closed with the last listener, so the
// process exits on its own although the watcher existed.
function step2() {
  t.collect();
  var natives = t.liveCount();
  var calls = [];
  function first() { calls.push('first'); }
  function second() {
    calls.push('second');
    process.removeListener('SIGUSR2', first);
    common.equal(t.liveCount(), natives + 1, 'still one watcher');
    process.removeListener('SIGUSR2', second);
    setImmediate(function() {
      t.collect();
      common.equal(t.liveCount(), natives, 'watcher closed and freed');
      common.deepEqual(calls, ['first', 'second']);
    });
  }
  process.on('SIGUSR2', first);
  process.on('SIGUSR2', second);
  common.equal(t.liveCount(), natives + 1, 'one watcher for two listeners');
  var watchers = process._getActiveHandles().filter(function(h) {
    return h instanceof Signal && h !== bad && h !== direct;
  });
  common.equal(watchers.length, 0, 'signal watchers are unreferenced');
  process.kill(process.pid, 'SIGUSR2');
}
