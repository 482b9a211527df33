// Signals the process sends itself reach its listeners; one watcher serves every listener of
// a signal, and the watcher never keeps the process alive.
'use strict';
var common = require('../../common');

var handlesBefore = process._getActiveHandles().length;

var order = [];
function first(signal) { order.push('first'); }
function second() { order.push('second'); }

process.on('SIGUSR2', first);
process.on('SIGUSR2', second);
process.on('SIGHUP', common.mustCall(function() {
  order.push('hup');
}));

// Unreferenced watchers are not active handles.
common.equal(process._getActiveHandles().length, handlesBefore);

process.kill(process.pid, 'SIGUSR2');

var keepAlive = setInterval(function() {}, 1000);

function waitFor(n, next) {
  var poll = setInterval(function() {
    if (order.length >= n) {
      clearInterval(poll);
      next();
    }
  }, 5);
}

waitFor(2, function() {
  common.deepEqual(order, ['first', 'second']);
  // Removing one listener keeps the watcher; the other still hears the signal.
  process.removeListener('SIGUSR2', first);
  process.kill(process.pid, 'SIGUSR2');
  waitFor(3, function() {
    common.deepEqual(order, ['first', 'second', 'second']);
    process.removeListener('SIGUSR2', second);
    process.kill(process.pid, 'SIGHUP');
    waitFor(4, function() {
      common.deepEqual(order, ['first', 'second', 'second', 'hup']);
      clearInterval(keepAlive);
    });
  });
});

common.throws(function() { process.kill(process.pid, 'SIGNOPE'); }, 'Unknown signal: SIGNOPE');

var Signal = process.binding('signal_wrap').Signal;
var bogus = new Signal();
bogus.onsignal = common.fail;
common.ok(bogus.start(-1) < 0);
bogus.close();
