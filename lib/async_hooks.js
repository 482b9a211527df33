'use strict';

// Async context for script: the ids of the running resource and of its maker, hooks on the
// life of resources, AsyncResource for callbacks a library schedules itself, and
// AsyncLocalStorage, a store that follows every callback made from where it was set.

var context = require('_async_context');

exports.executionAsyncId = function() {
  return context.current().asyncId;
};

exports.triggerAsyncId = function() {
  return context.current().triggerAsyncId;
};

exports.executionAsyncResource = function() {
  return context.current();
};

function AsyncHook(callbacks) {
  var hook = this;
  ['init', 'before', 'after', 'destroy', 'promiseResolve'].forEach(function(name) {
    var fn = callbacks[name];
    if (fn !== undefined && typeof fn !== 'function')
      throw new TypeError('hook.' + name + ' must be a function');
    hook[name] = fn;
  });
  this._since = 0;  // the last async id made before it was enabled
}

AsyncHook.prototype.enable = function() {
  context.addHook(this);
  return this;
};

AsyncHook.prototype.disable = function() {
  context.removeHook(this);
  return this;
};

exports.createHook = function(callbacks) {
  if (callbacks === null || typeof callbacks !== 'object')
    throw new TypeError('The "options" argument must be of type object');
  return new AsyncHook(callbacks);
};


// AsyncResource (type, { triggerAsyncId })
function AsyncResource(type, options) {
  if (typeof type !== 'string' || type === '')
    throw new TypeError('The "type" argument must be a non-empty string');
  var trigger = typeof options === 'number' ? options :
                options && options.triggerAsyncId !== undefined ? options.triggerAsyncId : undefined;
  context.enable();
  this._context = context.resource(type, this, trigger);
  this._destroyed = false;
}

AsyncResource.prototype.asyncId = function() {
  return this._context.asyncId;
};

AsyncResource.prototype.triggerAsyncId = function() {
  return this._context.triggerAsyncId;
};

// runInAsyncScope(fn, thisArg, ...args): fn called in the context the resource was made in
AsyncResource.prototype.runInAsyncScope = function(fn, thisArg) {
  var args = Array.prototype.slice.call(arguments, 2);
  var previous = context.enter(this._context);
  try {
    return fn.apply(thisArg, args);
  } finally {
    context.leave(this._context, previous);
  }
};

AsyncResource.prototype.emitDestroy = function() {
  if (!this._destroyed) {
    this._destroyed = true;
    context.destroy(this._context.asyncId);
  }
  return this;
};

AsyncResource.prototype.bind = function(fn, thisArg) {
  if (typeof fn !== 'function')
    throw new TypeError('The "fn" argument must be of type function');
  var resource = this;
  var bound = function() {
    var args = [fn, thisArg === undefined ? this : thisArg];
    args.push.apply(args, arguments);
    return resource.runInAsyncScope.apply(resource, args);
  };
  Object.defineProperty(bound, 'length', { value: fn.length, configurable: true });
  bound.asyncResource = resource;
  return bound;
};

AsyncResource.bind = function(fn, type, thisArg) {
  return new AsyncResource(type || fn.name || 'bound-anonymous-fn').bind(fn, thisArg);
};

exports.AsyncResource = AsyncResource;


// A store per instance, kept in the context under the instance's own key.
function AsyncLocalStorage() {
  this._key = Symbol('AsyncLocalStorage');
  this._enabled = false;
  context.enable();
}

function withStore(key, store) {
  var current = context.current();
  var stores = current.stores === null ? {} : Object.assign({}, current.stores);
  stores[key] = store;
  return new context.Context(current.asyncId, current.triggerAsyncId, stores);
}

// Calls callback with the arguments after the first `skip` of args.
function runWith(key, store, callback, args, skip) {
  var inner = withStore(key, store);
  var previous = context.set(inner);
  try {
    var result = args.length <= skip ? callback() :
        callback.apply(null, Array.prototype.slice.call(args, skip));
    if (result instanceof Promise) context.keepContext(result, inner);
    return result;
  } finally {
    context.set(previous);
  }
}

// run(store, callback, ...args): callback's result; store is the store of everything it starts
AsyncLocalStorage.prototype.run = function(store, callback) {
  this._enabled = true;
  return runWith(this._key, store, callback, arguments, 2);
};

AsyncLocalStorage.prototype.exit = function(callback) {
  return runWith(this._key, undefined, callback, arguments, 1);
};

// The store for the rest of the running callback and what it starts.
AsyncLocalStorage.prototype.enterWith = function(store) {
  this._enabled = true;
  context.set(withStore(this._key, store));
};

AsyncLocalStorage.prototype.getStore = function() {
  if (!this._enabled) return undefined;
  var stores = context.current().stores;
  return stores === null ? undefined : stores[this._key];
};

AsyncLocalStorage.prototype.disable = function() {
  this._enabled = false;
};

AsyncLocalStorage.bind = function(fn) {
  return AsyncResource.bind(fn, 'AsyncLocalStorage.bind');
};

AsyncLocalStorage.snapshot = function() {
  var resource = new AsyncResource('AsyncLocalStorage.snapshot');
  return function runInAsyncScope(fn) {
    return resource.runInAsyncScope.apply(resource, [fn, this].concat(
        Array.prototype.slice.call(arguments, 1)));
  };
};

exports.AsyncLocalStorage = AsyncLocalStorage;

// Libraries that only test for the module's presence find the old names too.
exports.asyncWrapProviders = process.binding('async_wrap').Providers;
