// async_hooks: ids of the running resource and of its maker, createHook's init, before, after
// and destroy around timers, ticks, immediates and native requests, AsyncResource's scope,
// bind and emitDestroy; and that a process which never loads the module carries nothing.
var common = require('../../common');
var spawnSync = require('child_process').spawnSync;

// Before anything uses the module, timers carry no context.
common.equal(setTimeout(function() {}, 0)._asyncContext, undefined, 'nothing carried');

var asyncHooks = require('async_hooks');
var AsyncResource = asyncHooks.AsyncResource;

common.equal(asyncHooks.executionAsyncId(), 1);
common.equal(asyncHooks.triggerAsyncId(), 0);

var events = [];
var types = {};
var hook = asyncHooks.createHook({
  init: function(id, type, trigger, resource) {
    types[id] = type;
    events.push(['init', type, trigger]);
  },
  before: function(id) { events.push(['before', types[id]]); },
  after: function(id) { events.push(['after', types[id]]); },
  destroy: function(id) { events.push(['destroy', types[id]]); }
}).enable();

var outerId = asyncHooks.executionAsyncId();
setTimeout(common.mustCall(function() {
  var timerId = asyncHooks.executionAsyncId();
  common.equal(types[timerId], 'Timeout');
  common.equal(asyncHooks.triggerAsyncId(), outerId);
  process.nextTick(common.mustCall(function() {
    common.equal(types[asyncHooks.executionAsyncId()], 'TickObject');
    common.equal(asyncHooks.triggerAsyncId(), timerId, 'a tick made in the timer');
  }));
  require('fs').stat(__filename, common.mustCall(function() {
    common.equal(asyncHooks.triggerAsyncId(), timerId, 'a request made in the timer');
    common.ok(asyncHooks.executionAsyncId() !== timerId);
    setImmediate(common.mustCall(function() {
      hook.disable();
      var count = events.length;
      setTimeout(common.mustCall(function() {
        common.equal(events.length, count, 'a disabled hook hears nothing');
        check();
      }), 1);
    }));
  }));
}), 1);

function check() {
  var kinds = events.map(function(e) { return e[0] + ' ' + e[1]; });
  ['init Timeout', 'before Timeout', 'after Timeout', 'init TickObject', 'before TickObject',
   'init FSReqWrap', 'before FSReqWrap', 'init Immediate', 'before Immediate'].forEach(function(k) {
    common.ok(kinds.indexOf(k) !== -1, k + ' in ' + kinds.join(', '));
  });
  common.ok(kinds.indexOf('before Timeout') < kinds.indexOf('after Timeout'));
}

// AsyncResource: its scope, bind, ids and one destroy.
var destroyed = [];
var watcher = asyncHooks.createHook({ destroy: function(id) { destroyed.push(id); } }).enable();
var resource = new AsyncResource('MyResource');
common.equal(resource.triggerAsyncId(), asyncHooks.executionAsyncId());
var self = {};
var result = resource.runInAsyncScope(function(a, b) {
  common.equal(asyncHooks.executionAsyncId(), resource.asyncId());
  common.equal(this, self);
  return a + b;
}, self, 1, 2);
common.equal(result, 3);
common.equal(asyncHooks.executionAsyncId(), 1, 'the scope ends');
var bound = resource.bind(function() { return asyncHooks.executionAsyncId(); });
common.equal(bound(), resource.asyncId());
common.equal(bound.asyncResource, resource);
common.equal(new AsyncResource('Child', { triggerAsyncId: 42 }).triggerAsyncId(), 42);
resource.emitDestroy().emitDestroy();
common.deepEqual(destroyed, [resource.asyncId()]);
watcher.disable();
common.throws(function() { resource.runInAsyncScope(function() { throw new Error('inside'); }); },
              'inside');
common.equal(asyncHooks.executionAsyncId(), 1, 'a throw ends the scope');
common.throws(function() { new AsyncResource(''); }, /non-empty string/, TypeError);
common.throws(function() { asyncHooks.createHook({ init: 1 }); }, /hook\.init must be a function/);

// An uncaught exception ends the context it was thrown in.
var r = spawnSync(process.execPath, ['-e',
  "var als = new (require('async_hooks').AsyncLocalStorage)();" +
  "process.on('uncaughtException', function() {" +
  "  setTimeout(function() { console.log('after', als.getStore()); }, 1); });" +
  "als.run('thrower', function() { setTimeout(function() { throw new Error('x'); }, 1); });"],
  { encoding: 'utf8' });
common.equal(r.stdout, 'after undefined\n');
common.equal(r.status, 0);
