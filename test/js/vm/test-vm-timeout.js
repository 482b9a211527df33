// A time limit stops a runaway script with a catchable error and leaves the process, and
// the context, fully usable.
var common = require('../../common');
var vm = require('vm');

function timesOut(fn) {
  var e = common.throws(fn, 'Script execution timed out.');
  common.ok(e instanceof Error, 'an error of this context');
}

timesOut(function() { vm.runInThisContext('while (true) {}', { timeout: 50 }); });
common.equal(vm.runInThisContext('1 + 1'), 2);

// In a new context: the script's catch and finally do not run, what it did before the stop
// stays, and the context takes more work.
var box = vm.createContext({ finished: false, steps: 0 });
timesOut(function() {
  vm.runInContext('try { for (;;) steps++; } catch (e) {} finally { finished = true; }', box,
                  { timeout: 50 });
});
common.equal(box.finished, false);
common.ok(box.steps > 0, 'work done before the stop is kept');
common.equal(vm.runInContext('steps = 0; [1, 2, 3].map(function(v) { return v * 2; }).join()',
                             box, { timeout: 1000 }), '2,4,6');

// A limit that is not reached changes nothing, and does not outlive its run: this loop runs
// well past it.
common.equal(vm.runInNewContext('6 * 7', {}, { timeout: 5 }), 42);
var until = Date.now() + 50, spins = 0;
while (Date.now() < until) spins++;
common.ok(spins > 0);

// Nested limits: the inner one is caught inside; the outer one still stops the outer run.
// The outer limit leaves the inner run a wide margin, for a loaded machine.
global.vm = vm;
timesOut(function() {
  vm.runInThisContext(
      'try { vm.runInThisContext("while (true) {}", { timeout: 20 }); } catch (e) {' +
      '  innerMessage = e.message; } while (true) {}', { timeout: 1000 });
});
common.equal(global.innerMessage, 'Script execution timed out.');
delete global.vm;

// Timers and the loop still work afterwards.
setTimeout(common.mustCall(function() {
  common.equal(vm.runInNewContext('typeof setTimeout', {}), 'undefined');
}), 1);
