'use strict';

// Timers: setTimeout and setInterval in lists that share one native timer per duration,
// setImmediate, and the idle timeouts of sockets.

var Timer = process.binding('timer_wrap').Timer;
var L = require('_linklist');
var asyncContext = require('_async_context');
var debug = require('util').debuglog('timer');

var kOnTimeout = Timer.kOnTimeout | 0;

// Longest delay libuv timers take here: 2^31 - 1 milliseconds.
var TIMEOUT_MAX = 2147483647;


// Many items share a duration, so there is one loop timer per duration rather than one per
// item. Each duration's Timer doubles as the head of a list of its items, oldest activity
// first, so that an expiry pass stops at the first item not yet due.
//
// Keyed by duration in milliseconds.
var lists = {};


// Links an item into the list for `msecs`, creating the list and its timer when needed.
function insert(item, msecs) {
  item._idleStart = Timer.now();
  item._idleTimeout = msecs;

  if (msecs < 0) return;

  var list = lists[msecs];
  if (!list) {
    list = new Timer();
    list.start(msecs, 0);

    L.init(list);

    lists[msecs] = list;
    list.msecs = msecs;
    list[kOnTimeout] = listOnTimeout;
  }

  L.append(list, item);
}


// The expiry function of a duration's Timer; `this` is the list. The pass runs guarded so
// that an exception keeps the place of its throw (a rethrow in script would replace it).
function listOnTimeout() {
  process._callGuarded(expireList, null, this, resumeList);
}

// Should a callback throw and the process survive it, the rest of the pass runs on the next
// tick, outside the failed domain.
function resumeList(list) {
  var oldDomain = process.domain;
  process.domain = null;
  process.nextTick(function() {
    list[kOnTimeout]();
  });
  process.domain = oldDomain;
}

function expireList(list) {
  var msecs = list.msecs;

  debug('timeout callback %d', msecs);

  var now = Timer.now();
  debug('now: %d', now);

  var first;
  while (first = L.peek(list)) {
    var diff = now - first._idleStart;
    if (diff < msecs) {
      list.start(msecs - diff, 0);
      debug('%d list wait because diff is %d', msecs, diff);
      return;
    }

    L.remove(first);

    if (!first._onTimeout) continue;

    var domain = first.domain;
    if (domain && domain._disposed) continue;

    if (domain) domain.enter();
    runInContext(first, first._onTimeout);
    if (domain) domain.exit();
    // Unless its callback armed it again, a timeout has ended; an interval ends when cleared.
    if (first._asyncContext !== undefined && !first._repeat && !first._idleNext)
      asyncContext.ended(first._asyncContext);
  }

  debug('%d list empty', msecs);
  list.close();
  // A callback may have emptied this list and started a new one for the same duration.
  if (lists[msecs] === list) delete lists[msecs];
}


// Calls item's callback in the async context it was made in, when it carries one.
function runInContext(item, callback) {
  var context = item._asyncContext;
  if (context === undefined) {
    callback.call(item);
    return;
  }
  var previous = asyncContext.enter(context);
  callback.call(item);
  asyncContext.leave(context, previous);
}

function unenroll(item) {
  L.remove(item);
  leaveUnrefList(item);

  var list = lists[item._idleTimeout];
  debug('unenroll');
  if (list && L.isEmpty(list)) {
    debug('unenroll: list empty');
    list.close();
    delete lists[item._idleTimeout];
  }
  // A later active() must not link it again.
  item._idleTimeout = -1;
}
exports.unenroll = unenroll;


// Prepares an item for idle timing without starting it.
exports.enroll = function(item, msecs) {
  if (typeof msecs !== 'number') {
    throw new TypeError('msecs must be a number');
  }

  if (msecs < 0 || !isFinite(msecs)) {
    throw new RangeError('msecs must be a non-negative finite number');
  }

  if (item._idleNext) unenroll(item);

  if (msecs > TIMEOUT_MAX) {
    msecs = TIMEOUT_MAX;
  }

  item._idleTimeout = msecs;
  L.init(item);
};


// Restarts the item's idle period: it moves to the newest end of its duration's list.
function active(item) {
  var msecs = item._idleTimeout;
  if (msecs >= 0) {
    leaveUnrefList(item);
    var list = lists[msecs];
    if (!list || L.isEmpty(list)) {
      insert(item, msecs);
    } else {
      item._idleStart = Timer.now();
      L.append(list, item);
    }
  }
}
exports.active = active;


// Delays outside 1 ... TIMEOUT_MAX (and anything that is not a number) mean 1.
function coerceDelay(after) {
  after *= 1;
  return after >= 1 && after <= TIMEOUT_MAX ? after : 1;
}


function restArguments(args, from) {
  var rest = new Array(args.length - from);
  for (var i = from; i < args.length; i++)
    rest[i - from] = args[i];
  return rest;
}


exports.setTimeout = function(callback, after) {
  var timer = new Timeout(coerceDelay(after));

  if (arguments.length <= 2) {
    timer._onTimeout = callback;
  } else {
    var args = restArguments(arguments, 2);
    timer._onTimeout = function() {
      callback.apply(timer, args);
    };
  }

  timer.domain = process.domain;
  if (asyncContext.enabled)
    timer._asyncContext = asyncContext.resource('Timeout', timer);

  active(timer);

  return timer;
};


exports.clearTimeout = function(timer) {
  if (timer && (typeof timer[kOnTimeout] === 'function' ||
                typeof timer._onTimeout === 'function')) {
    timer[kOnTimeout] = timer._onTimeout = null;
    if (timer instanceof Timeout) {
      timer.close();
    } else {
      unenroll(timer);
    }
  }
};


exports.setInterval = function(callback, repeat) {
  repeat = coerceDelay(repeat);

  var timer = new Timeout(repeat);
  var args = restArguments(arguments, 2);

  timer._onTimeout = wrapper;
  timer._repeat = true;
  timer.domain = process.domain;
  if (asyncContext.enabled)
    timer._asyncContext = asyncContext.resource('Timeout', timer);

  active(timer);

  return timer;

  function wrapper() {
    callback.apply(timer, args);

    // clearInterval() inside the callback.
    if (timer._repeat === false) return;

    // An unreferenced interval has left the lists for its own handle.
    if (timer._handle) {
      timer._handle.start(repeat, 0);
    } else {
      timer._idleTimeout = repeat;
      active(timer);
    }
  }
};


exports.clearInterval = function(timer) {
  if (timer && timer._repeat) {
    timer._repeat = false;
    exports.clearTimeout(timer);
  }
};


function Timeout(after) {
  this._idleTimeout = after;
  this._idlePrev = this;
  this._idleNext = this;
  this._idleStart = null;
  this._onTimeout = null;
  this._repeat = false;
  this._asyncContext = undefined;
}


// The expiry function of an unreferenced Timeout's own handle.
function unrefdHandle() {
  var owner = this.owner;
  if (owner._onTimeout) runInContext(owner, owner._onTimeout);
  if (!owner._repeat) owner.close();
}


// Moves the timeout to a handle of its own that does not keep the loop alive.
Timeout.prototype.unref = function() {
  if (this._handle) {
    this._handle.unref();
    return;
  }

  // A timeout that already ran or was cleared has nothing left to fire.
  if (!this._idleNext && !this._repeat) return;

  var now = Timer.now();
  if (!this._idleStart) this._idleStart = now;
  var delay = this._idleStart + this._idleTimeout - now;
  if (delay < 0) delay = 0;
  unenroll(this);
  this._handle = new Timer();
  this._handle.owner = this;
  this._handle[kOnTimeout] = unrefdHandle;
  this._handle.start(delay, 0);
  this._handle.domain = this.domain;
  this._handle.unref();
};


Timeout.prototype.ref = function() {
  if (this._handle)
    this._handle.ref();
};


Timeout.prototype.close = function() {
  this._onTimeout = null;
  if (this._asyncContext !== undefined) asyncContext.ended(this._asyncContext);
  if (this._handle) {
    this._handle[kOnTimeout] = null;
    this._handle.close();
  } else {
    unenroll(this);
  }
};


// Immediates run once per loop iteration, after polling for I/O, in the order they were set.
var immediateQueue = {};
L.init(immediateQueue);


function processImmediate() {
  var queue = immediateQueue;

  // Immediates set from here on run in a later iteration.
  immediateQueue = {};
  L.init(immediateQueue);

  process._callGuarded(runImmediates, null, queue, resumeImmediates);

  if (L.isEmpty(immediateQueue)) {
    process._needImmediateCallback = false;
  }
}

// Should a callback throw, the rest run on the next tick if the process survives it.
function resumeImmediates(queue) {
  if (!L.isEmpty(queue)) {
    while (!L.isEmpty(immediateQueue)) {
      L.append(queue, L.shift(immediateQueue));
    }
    immediateQueue = queue;
    process.nextTick(processImmediate);
  }
}

function runImmediates(queue) {
  var domain, immediate;
  while (L.isEmpty(queue) === false) {
    immediate = L.shift(queue);
    domain = immediate.domain;

    if (domain)
      domain.enter();

    runInContext(immediate, immediate._onImmediate);
    if (immediate._asyncContext !== undefined) asyncContext.ended(immediate._asyncContext);

    if (domain)
      domain.exit();
  }
}


function Immediate() { }

Immediate.prototype.domain = undefined;
Immediate.prototype._onImmediate = undefined;
Immediate.prototype._asyncContext = undefined;
Immediate.prototype._idleNext = undefined;
Immediate.prototype._idlePrev = undefined;


exports.setImmediate = function(callback) {
  var immediate = new Immediate();

  L.init(immediate);

  if (arguments.length <= 1) {
    immediate._onImmediate = callback;
  } else {
    var args = restArguments(arguments, 1);
    immediate._onImmediate = function() {
      callback.apply(immediate, args);
    };
  }

  if (!process._needImmediateCallback) {
    process._needImmediateCallback = true;
    process._immediateCallback = processImmediate;
  }

  if (process.domain)
    immediate.domain = process.domain;
  if (asyncContext.enabled)
    immediate._asyncContext = asyncContext.resource('Immediate', immediate);

  L.append(immediateQueue, immediate);

  return immediate;
};


exports.clearImmediate = function(immediate) {
  if (!immediate || typeof immediate !== 'object') return;

  immediate._onImmediate = undefined;
  if (immediate._asyncContext !== undefined) asyncContext.ended(immediate._asyncContext);

  L.remove(immediate);

  if (L.isEmpty(immediateQueue)) {
    process._needImmediateCallback = false;
  }
};


// Internal idle timeouts (sockets) share one unreferenced timer, so that they never keep the
// process alive. Created on first use. Activity does not move an item within the list, which
// would touch its neighbours on every read and write: it takes the next number of `unrefSeq`
// in `_idleSeq` instead, which orders the items that expire together. Items outside the list
// have no or a zero `_idleSeq`.
var unrefList, unrefTimer;
var unrefSeq = 0;

function leaveUnrefList(item) {
  if (item._idleSeq)
    item._idleSeq = 0;
}

function byLastActivity(a, b) {
  return a._idleSeq - b._idleSeq;
}

function hasIdleTimeout(item) {
  return item._idleTimeout > 0;
}


function unrefTimeout() {
  process._callGuarded(expireUnrefList, null, undefined, unrefTimeoutLater);
}

// The due items a throwing callback left run on the next tick, should the process survive.
function unrefTimeoutLater() {
  process.nextTick(unrefTimeout);
}

function expireUnrefList() {
  var now = Timer.now();

  debug('unrefTimer fired');

  unrefTimer.when = -1;

  // Callbacks may change the list, so the due items are collected before any runs.
  var due = [];
  var nextDue = -1;
  for (var item = unrefList._idlePrev; item !== unrefList; item = item._idlePrev) {
    if (now - item._idleStart < item._idleTimeout) {
      var when = item._idleStart + item._idleTimeout;
      if (nextDue === -1 || when < nextDue) nextDue = when;
    } else {
      due.push(item);
    }
  }
  due.sort(byLastActivity);

  for (var i = 0; i < due.length; i++) {
    item = due[i];
    // Another callback may have unenrolled, cleared or refreshed it meanwhile.
    if (!hasIdleTimeout(item) || !item._onTimeout) continue;
    if (now - item._idleStart < item._idleTimeout) continue;
    var domain = item.domain;
    if (domain && domain._disposed) continue;

    if (domain) domain.enter();
    L.remove(item);
    leaveUnrefList(item);
    item._onTimeout();
    if (domain) domain.exit();
  }

  // A callback may already have armed the timer for an earlier refreshed item.
  if (nextDue !== -1 && (unrefTimer.when === -1 || unrefTimer.when > nextDue)) {
    unrefTimer.start(nextDue - now, 0);
    unrefTimer.when = nextDue;
  }
}


exports._unrefActive = function(item) {
  if (!hasIdleTimeout(item)) return;

  if (!unrefList) {
    debug('unrefList initialized');
    unrefList = {};
    L.init(unrefList);

    unrefTimer = new Timer();
    unrefTimer.unref();
    unrefTimer.when = -1;
    unrefTimer[kOnTimeout] = unrefTimeout;
  }

  if (!item._idleSeq)
    L.append(unrefList, item);
  item._idleSeq = ++unrefSeq;

  var now = Timer.now();
  item._idleStart = now;

  var when = now + item._idleTimeout;
  if (unrefTimer.when === -1 || unrefTimer.when > when) {
    unrefTimer.start(item._idleTimeout, 0);
    unrefTimer.when = when;
  }
};


// The promise forms; a signal abandons the wait, and ref false lets the process exit.
// A signal comes from the event-target module, which is loaded by then.
function abortError(signal) {
  return require('_event_target').abortedBy(signal);
}

function promiseOf(start, stop, value, options) {
  options = options || {};
  var signal = options.signal;
  if (signal && signal.aborted)
    return Promise.reject(abortError(signal));
  return new Promise(function(resolve, reject) {
    var handle = start(function() {
      if (signal)
        signal.removeEventListener('abort', onabort);
      resolve(value);
    });
    if (options.ref === false && typeof handle.unref === 'function')
      handle.unref();
    function onabort() {
      stop(handle);
      reject(abortError(signal));
    }
    if (signal)
      signal.addEventListener('abort', onabort, { once: true });
  });
}

exports.promises = {
  setTimeout: function(after, value, options) {
    return promiseOf(function(cb) { return exports.setTimeout(cb, after); },
                     exports.clearTimeout, value, options);
  },
  setImmediate: function(value, options) {
    return promiseOf(exports.setImmediate, exports.clearImmediate, value, options);
  }
};

var customPromisify = Symbol.for('kesh.util.promisify.custom');
exports.setTimeout[customPromisify] = exports.promises.setTimeout;
exports.setImmediate[customPromisify] = exports.promises.setImmediate;
