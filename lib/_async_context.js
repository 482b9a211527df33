'use strict';

// The async context that callbacks carry: the id of the resource whose callback runs, the id of
// the one that made it, and the stores of every AsyncLocalStorage. Nothing is carried until
// async_hooks is used: timers, ticks, immediates and native wrappers read `enabled` first.

var binding = process.binding('async_wrap');

function Context(asyncId, triggerAsyncId, stores) {
  this.asyncId = asyncId;
  this.triggerAsyncId = triggerAsyncId;
  this.stores = stores;  // null, or AsyncLocalStorage key -> store, never changed once made
  this.destroyed = false;
}

var root = new Context(1, 0, null);
// Shared with the queue of promise jobs, which runs each job in the context that queued it.
var state = [root];
var nextId = 1;
var saved = [];  // contexts to go back to after the native callbacks that run now
var hooks = [];  // enabled createHook callbacks
var flags = null;  // shared with native code once enabled: [0] in use, [1] hooks with destroy

exports.Context = Context;
exports.enabled = false;

exports.current = function() {
  return state[0];
};

exports.newAsyncId = function() {
  return ++nextId;
};

// The context of a resource made now, announced to the init hooks.
function resource(type, object, triggerAsyncId) {
  var current = state[0];
  var context = new Context(++nextId, triggerAsyncId === undefined ? current.asyncId : triggerAsyncId,
                            current.stores);
  for (var i = 0; i < hooks.length; i++) {
    if (hooks[i].init) hooks[i].init(context.asyncId, type, context.triggerAsyncId, object);
  }
  return context;
}
exports.resource = resource;

// Enters context and returns the one it replaced, for leave.
exports.enter = function(context) {
  var previous = state[0];
  state[0] = context;
  for (var i = 0; i < hooks.length; i++) {
    if (hooks[i].before) hooks[i].before(context.asyncId);
  }
  return previous;
};

exports.leave = function(context, previous) {
  for (var i = 0; i < hooks.length; i++) {
    if (hooks[i].after) hooks[i].after(context.asyncId);
  }
  state[0] = previous;
};

// A hook hears the end of the resources made while it was enabled, whose init it saw.
function destroy(asyncId) {
  for (var i = 0; i < hooks.length; i++) {
    var hook = hooks[i];
    if (hook.destroy && asyncId > hook._since) hook.destroy(asyncId);
  }
}
exports.destroy = destroy;

// The last callback of a script resource is over. Its end reaches the hooks with the native
// ones, in one batch after the running callback. An end heard by no hook needs no mark: a hook
// enabled later hears nothing of what was made before it.
exports.ended = function(context) {
  if (flags[1] === 0 || context.destroyed) return;
  context.destroyed = true;
  binding.queueDestroy(context.asyncId);
};

function destroyBatch(ids) {
  for (var i = 0; i < ids.length; i++) destroy(ids[i]);
}

// Switches without hooks: AsyncLocalStorage's run and enterWith.
exports.set = function(context) {
  var previous = state[0];
  state[0] = context;
  return previous;
};

// An uncaught exception ends every callback that was running.
exports.reset = function() {
  saved.length = 0;
  state[0] = root;
};

exports.addHook = function(hook) {
  enable();
  if (hooks.indexOf(hook) !== -1) return;
  hook._since = nextId;
  hooks.push(hook);
  if (hook.destroy) flags[1]++;
  setPromiseHooks();
};

exports.removeHook = function(hook) {
  var at = hooks.indexOf(hook);
  if (at === -1) return;
  hooks.splice(at, 1);
  if (hook.destroy) flags[1]--;
  setPromiseHooks();
};

// The promise side, loaded once async context is in use; `then` as it was at start, which
// promise hooks wrap.
exports._nativeThen = Promise.prototype.then;
var promises = null;
function promiseSide() {
  return promises || (promises = require('_async_promises'));
}

// A promise that a run's callback returns, and what awaits in it, goes on in the run's context.
exports.keepContext = function(promise, runContext) {
  promiseSide().keepContext(promise, runContext);
};

function setPromiseHooks() {
  promiseSide().setHooks(hooks);
}

// From now on every new native wrapper, timer, immediate, tick and promise job carries the
// context it was made in.
function enable() {
  if (exports.enabled) return;
  exports.enabled = true;
  // The init hook gives native code the id it reports when the wrapper ends.
  flags = binding.setupHooks({}, function init() {
    // The type is only asked for when a hook hears it: a wrapper is made for every write.
    var context;
    if (hooks.length === 0) {
      var current = state[0];
      context = new Context(++nextId, current.asyncId, current.stores);
    } else {
      context = resource(this.constructor.name || 'NATIVE', this);
    }
    this._asyncContext = context;
    return context.asyncId;
  }, function pre() {
    // A parent made before the hooks were set up carries no context.
    saved.push(exports.enter(this._asyncContext || state[0]));
  }, function post() {
    exports.leave(this._asyncContext || state[0], saved.pop());
  });
  flags[0] = 1;
  binding.setDestroyHook(destroyBatch);
  binding.trackPromiseContext(state, promiseSide().contexts);
}
exports.enable = enable;
