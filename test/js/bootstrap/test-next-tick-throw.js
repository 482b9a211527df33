// A tick that throws reaches uncaughtException; the ticks queued after it still run.
var common = require('../../common');

var ran = [];
process.on('uncaughtException', common.mustCall(function(e) {
  common.equal(e.message, 'tick failed');
  ran.push('handler');
}));
process.nextTick(function() { ran.push('first'); throw new Error('tick failed'); });
process.nextTick(function() { ran.push('second'); });
process.nextTick(function() { ran.push('third'); });

process.on('exit', function() {
  common.deepEqual(ran, ['first', 'handler', 'second', 'third']);
});
