// Handle wrappers: close with and without a callback, ref/unref and the live-handle list,
// methods on closed handles, and freeing of released handles.
var common = require('../../common');
var Timer = process.binding('timer_wrap').Timer;
var t = process.binding('test_wrap');

common.throws(function() { Timer(); }, /new/, TypeError);
common.equal(Timer.kOnTimeout, 0);
common.equal(typeof Timer.now(), 'number');

function listed(handle) {
  return process._getActiveHandles().indexOf(handle) !== -1;
}

// ref/unref decide whether a handle is listed; `owner` stands in for it.
var timer = new Timer();
common.ok(listed(timer));
timer.unref();
common.ok(!listed(timer));
timer.ref();
common.ok(listed(timer));
var owner = {};
timer.owner = owner;
common.ok(listed(owner) && !listed(timer));

// close with a callback, twice: only the first callback is stored and called once. The
// stored callback shadows the method, so the second call goes through the prototype.
var close = Timer.prototype.close;
timer.close(common.mustCall(function() {
  common.equal(this, timer);
  common.equal(arguments.length, 0);
  setImmediate(afterClose);
}));
common.ok(timer.hasOwnProperty('close'));
close.call(timer, common.mustCall(function() {}, 0));
close.call(timer);
// Closing, and then closed: everything is a no-op or an error status, never a crash.
common.ok(timer.start(1, 0) < 0);
timer.ref();
timer.unref();
function afterClose() {
  common.ok(!listed(owner));
  common.ok(timer.start(1, 0) < 0);
  common.ok(timer.stop() < 0);
  common.equal(timer.getRepeat(), 0);
  close.call(timer, common.mustCall(function() {}, 0));
  timer.ref();
}

// close without a function closes and calls nothing.
var plain = new Timer();
plain[Timer.kOnTimeout] = common.mustCall(function() {}, 0);
plain.start(1, 0);
plain.close('not a function');

// Expiry calls element kOnTimeout with the handle as receiver; repeat and again.
var repeating = new Timer();
var fired = 0;
repeating[Timer.kOnTimeout] = common.mustCall(function() {
  common.equal(this, repeating);
  if (++fired === 3) repeating.close();
}, 3);
common.equal(repeating.start(1, 2), 0);
common.equal(repeating.getRepeat(), 2);
repeating.setRepeat(1);
common.equal(repeating.getRepeat(), 1);
common.equal(repeating.again(), 0);

// Released handles are freed on both sides: the list and the native count shrink back.
process.once('beforeExit', function() {
  t.collect();
  var natives = t.liveCount();
  var handles = process._getActiveHandles().length;
  var pending = 1000;
  for (var i = 0; i < 1000; i++) {
    var h = new Timer();
    h.close(function() {
      if (--pending) return;
      setImmediate(function() {
        t.collect();
        common.equal(process._getActiveHandles().length, handles);
        common.equal(t.liveCount(), natives);
      });
    });
  }
  common.equal(t.liveCount(), natives + 1000);
  common.equal(process._getActiveHandles().length, handles + 1000);
});
