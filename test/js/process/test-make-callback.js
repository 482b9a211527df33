// The road from native code into script: async hooks around the call, the next-tick queue
// drained after it, domains entered and disposed domains skipped.
var common = require('../../common');
var t = process.binding('test_wrap');

var log = [];
process.binding('async_wrap').setupHooks({},
    function init() {},
    function pre() { log.push('pre:' + this.name); },
    function post() { log.push('post:' + this.name); });

var receiver = { name: 'r', _asyncQueue: {} };
var result = t.makeCallback(receiver, function(a, b) {
  log.push('call:' + (this === receiver) + ':' + a + b);
  process.nextTick(function() { log.push('tick'); });
  return 'value';
}, 1, 2);
common.equal(result, 'value');
common.deepEqual(log, ['pre:r', 'call:true:12', 'post:r', 'tick'],
                 'hooks wrap the call and the tick queue drains after it');

// Without an _asyncQueue no hook runs.
log = [];
t.makeCallback({ name: 'plain' }, function() { log.push('call'); });
common.deepEqual(log, ['call']);

// Domains: entered around the call; a disposed one drops the callback.
process._setupDomainUse([], {});
var entered = [];
var domain = {
  enter: function() { entered.push('enter'); },
  exit: function() { entered.push('exit'); }
};
t.makeCallback({ domain: domain }, function() { entered.push('call'); });
common.deepEqual(entered, ['enter', 'call', 'exit']);
var called = false;
common.equal(t.makeCallback({ domain: { _disposed: true } }, function() { called = true; }),
             undefined);
common.equal(called, false, 'a disposed domain drops the callback');
common.equal(typeof process._setupDomainUse, 'undefined', 'one-shot');
