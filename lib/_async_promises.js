'use strict';

// The promise side of async context: which context a promise's jobs run in, and the promise
// hooks. Loaded only once async context is in use.

var context = require('_async_context');
var binding = process.binding('async_wrap');

// The engine reports no promise being made at a cost every process can pay, so a
// promise job runs in the context it was queued in, unless its promise is in promiseContexts:
// the promise a run's callback returns, and an async function's promise, which each of its jobs
// updates. While hooks listen, the engine's debugger reports every promise as it is made, each
// a resource of type PROMISE, and `then` is replaced to name the parent; both slow every
// promise, so only then.
var promiseContexts = new WeakMap();
exports.contexts = promiseContexts;
var hooks = [];  // the enabled hooks, as the context module keeps them
var nativeThen = context._nativeThen;
var hooked = false;  // promise hooks are on
var thenParent;  // the promise whose `then` makes a promise now
var inPromiseInit = false;

function then(onFulfilled, onRejected) {
  thenParent = this;
  try {
    return nativeThen.call(this, onFulfilled, onRejected);
  } finally {
    thenParent = undefined;
  }
}

exports.keepContext = function(promise, runContext) {
  if (!hooked && !promiseContexts.has(promise)) promiseContexts.set(promise, runContext);
};

// Heard from the debugger, where no exception may leave: a hook's throw is uncaught on the
// next tick.
function promiseInit(promise) {
  var parent = thenParent;
  thenParent = undefined;
  // A promise made by an init hook is the hook's own business.
  if (inPromiseInit) return;
  var trigger = parent === undefined ? undefined : promiseContexts.get(parent);
  inPromiseInit = true;
  try {
    promiseContexts.set(promise, context.resource('PROMISE', promise,
                                          trigger === undefined ? undefined : trigger.asyncId));
  } catch (err) {
    process.nextTick(function() { throw err; });
  } finally {
    inPromiseInit = false;
  }
}

function promiseSettled(promise) {
  var settled = promiseContexts.get(promise);
  if (settled === undefined) return;
  try {
    for (var i = 0; i < hooks.length; i++) {
      var hook = hooks[i];
      if (hook.promiseResolve && settled.asyncId > hook._since) hook.promiseResolve(settled.asyncId);
    }
  } catch (err) {
    process.nextTick(function() { throw err; });
  }
}

// Returns the context the job ended in: where an async function goes on after its await.
function runPromiseJob(job, jobContext) {
  var previous = context.enter(jobContext);
  job();
  var end = context.current();
  context.leave(jobContext, previous);
  return end;
}

// Called whenever the enabled hooks change.
exports.setHooks = function(enabled) {
  hooks = enabled;
  var on = hooks.length !== 0;
  var resolve = hooks.some(function(hook) { return hook.promiseResolve; });
  if (!on && !hooked) return;
  hooked = on;
  binding.setPromiseHooks(on ? promiseInit : null, resolve ? promiseSettled : null,
                          on ? runPromiseJob : null);
  Object.defineProperty(Promise.prototype, 'then', {
    value: on ? then : nativeThen, writable: true, configurable: true, enumerable: false
  });
};
