'use strict';

// The event emitter every event-producing object of the library is built on.

var domain;

function EventEmitter() {
  EventEmitter.init.call(this);
}
module.exports = EventEmitter;

// Older code reaches the class as require('events').EventEmitter.
EventEmitter.EventEmitter = EventEmitter;

EventEmitter.usingDomains = false;

// Emitters made outside any domain share this null rather than each setting its own: the
// constructor's store sees every kind of emitter and is slow for it.
EventEmitter.prototype.domain = null;
EventEmitter.prototype._events = undefined;
EventEmitter.prototype._maxListeners = undefined;

// Listeners per event before the leak warning is printed.
EventEmitter.defaultMaxListeners = 10;

EventEmitter.init = function() {
  if (EventEmitter.usingDomains) {
    domain = domain || require('domain');
    if (domain.active && !(this instanceof domain.Domain))
      this.domain = domain.active;
  }

  // A subclass may have set up its own events object before calling us.
  if (!this._events || this._events === Object.getPrototypeOf(this)._events)
    this._events = {};
};

EventEmitter.prototype.setMaxListeners = function setMaxListeners(n) {
  if (typeof n !== 'number' || n < 0 || isNaN(n))
    throw new TypeError('n must be a positive number');
  this._maxListeners = n;
  return this;
};

function unspecifiedError() {
  return new Error('Uncaught, unspecified "error" event.');
}

function isObjectLike(value) {
  return value !== null && (typeof value === 'object' || typeof value === 'function');
}

EventEmitter.prototype.emit = function emit(type) {
  var er, handler, len, args, i, listeners;

  if (!this._events)
    this._events = {};

  if (type === 'error' && !this._events.error) {
    er = arguments[1];
    if (this.domain) {
      if (!er)
        er = unspecifiedError();
      // A primitive cannot carry the decoration; the domain still gets it.
      if (isObjectLike(er)) {
        er.domainEmitter = this;
        er.domain = this.domain;
        er.domainThrown = false;
      }
      this.domain.emit('error', er);
    } else if (er instanceof Error) {
      throw er;
    } else {
      throw unspecifiedError();
    }
    return false;
  }

  handler = this._events[type];

  if (handler === undefined)
    return false;

  if (this.domain && this !== process)
    this.domain.enter();

  if (typeof handler === 'function') {
    switch (arguments.length) {
      case 1:
        handler.call(this);
        break;
      case 2:
        handler.call(this, arguments[1]);
        break;
      case 3:
        handler.call(this, arguments[1], arguments[2]);
        break;
      default:
        len = arguments.length;
        args = new Array(len - 1);
        for (i = 1; i < len; i++)
          args[i - 1] = arguments[i];
        handler.apply(this, args);
    }
  } else if (isObjectLike(handler)) {
    // A copy: listeners added or removed meanwhile do not change this emit.
    listeners = handler.slice();
    len = listeners.length;
    switch (arguments.length) {
      case 1:
        for (i = 0; i < len; i++)
          listeners[i].call(this);
        break;
      case 2:
        for (i = 0; i < len; i++)
          listeners[i].call(this, arguments[1]);
        break;
      case 3:
        for (i = 0; i < len; i++)
          listeners[i].call(this, arguments[1], arguments[2]);
        break;
      default:
        args = new Array(arguments.length - 1);
        for (i = 1; i < arguments.length; i++)
          args[i - 1] = arguments[i];
        for (i = 0; i < len; i++)
          listeners[i].apply(this, args);
    }
  }

  if (this.domain && this !== process)
    this.domain.exit();

  return true;
};

EventEmitter.prototype.addListener = function addListener(type, listener) {
  var m, list;

  if (typeof listener !== 'function')
    throw new TypeError('listener must be a function');

  if (!this._events)
    this._events = {};

  // Announced before it is added, so that a 'newListener' listener that emits the same
  // event does not reach the new listener.
  if (this._events.newListener)
    this.emit('newListener', type,
              typeof listener.listener === 'function' ? listener.listener : listener);

  list = this._events[type];
  if (!list) {
    this._events[type] = listener;
    return this;
  }
  if (typeof list === 'function') {
    list = this._events[type] = [list, listener];
  } else {
    list.push(listener);
  }

  if (!list.warned) {
    m = this._maxListeners !== undefined ? this._maxListeners :
                                           EventEmitter.defaultMaxListeners;
    if (m > 0 && list.length > m) {
      list.warned = true;
      console.error('(kesh) warning: possible EventEmitter memory ' +
                    'leak detected. %d %s listeners added. ' +
                    'Use emitter.setMaxListeners() to increase limit.',
                    list.length, type);
      console.trace();
    }
  }

  return this;
};

EventEmitter.prototype.on = EventEmitter.prototype.addListener;

EventEmitter.prototype.once = function once(type, listener) {
  if (typeof listener !== 'function')
    throw new TypeError('listener must be a function');

  var fired = false;

  function g() {
    this.removeListener(type, g);

    if (!fired) {
      fired = true;
      listener.apply(this, arguments);
    }
  }

  g.listener = listener;
  this.on(type, g);

  return this;
};

// 'removeListener' is emitted after the listener is gone.
EventEmitter.prototype.removeListener = function removeListener(type, listener) {
  var list, position, i;

  if (typeof listener !== 'function')
    throw new TypeError('listener must be a function');

  if (!this._events || !this._events[type])
    return this;

  list = this._events[type];

  if (list === listener || list.listener === listener) {
    delete this._events[type];
  } else if (typeof list === 'object') {
    position = -1;
    for (i = list.length; i-- > 0;) {
      if (list[i] === listener || list[i].listener === listener) {
        position = i;
        break;
      }
    }

    if (position < 0)
      return this;

    if (list.length === 1) {
      list.length = 0;
      delete this._events[type];
    } else {
      list.splice(position, 1);
    }
  } else {
    return this;
  }

  if (this._events.removeListener)
    this.emit('removeListener', type, listener);

  return this;
};

EventEmitter.prototype.removeAllListeners = function removeAllListeners(type) {
  var key, listeners;

  if (!this._events)
    return this;

  // Nobody to tell: drop them at once.
  if (!this._events.removeListener) {
    if (arguments.length === 0)
      this._events = {};
    else if (this._events[type])
      delete this._events[type];
    return this;
  }

  // Every removal is announced, those of 'removeListener' itself last.
  if (arguments.length === 0) {
    for (key in this._events) {
      if (key === 'removeListener') continue;
      this.removeAllListeners(key);
    }
    this.removeAllListeners('removeListener');
    this._events = {};
    return this;
  }

  listeners = this._events[type];

  if (typeof listeners === 'function') {
    this.removeListener(type, listeners);
  } else if (Array.isArray(listeners)) {
    // Newest first.
    while (listeners.length)
      this.removeListener(type, listeners[listeners.length - 1]);
  }
  delete this._events[type];

  return this;
};

EventEmitter.prototype.listeners = function listeners(type) {
  var list = this._events && this._events[type];
  if (!list)
    return [];
  if (typeof list === 'function')
    return [list];
  return list.slice();
};

EventEmitter.listenerCount = function(emitter, type) {
  var list = emitter._events && emitter._events[type];
  if (!list)
    return 0;
  if (typeof list === 'function')
    return 1;
  return list.length;
};

// Newer forms of the methods above.
EventEmitter.prototype.off = EventEmitter.prototype.removeListener;

EventEmitter.prototype.listenerCount = function listenerCount(type) {
  return EventEmitter.listenerCount(this, type);
};

EventEmitter.prototype.eventNames = function eventNames() {
  return this._events ? Reflect.ownKeys(this._events) : [];
};

EventEmitter.prototype.getMaxListeners = function getMaxListeners() {
  return this._maxListeners !== undefined ? this._maxListeners :
                                            EventEmitter.defaultMaxListeners;
};

// The listeners as registered: a once listener appears as its wrapper, whose `listener` is
// the function given.
EventEmitter.prototype.rawListeners = function rawListeners(type) {
  var list = this._events && this._events[type];
  if (!list)
    return [];
  return typeof list === 'function' ? [list] : list.slice();
};

EventEmitter.prototype.prependListener = function prependListener(type, listener) {
  this.addListener(type, listener);
  var list = this._events[type];
  // addListener appended it, or stored it alone.
  if (typeof list !== 'function') {
    list.pop();
    list.unshift(listener);
  }
  return this;
};

function onceWrapper(emitter, type, listener) {
  var fired = false;
  function g() {
    emitter.removeListener(type, g);
    if (!fired) {
      fired = true;
      listener.apply(this, arguments);
    }
  }
  g.listener = listener;
  return g;
}

EventEmitter.prototype.prependOnceListener = function prependOnceListener(type, listener) {
  if (typeof listener !== 'function')
    throw new TypeError('listener must be a function');
  return this.prependListener(type, onceWrapper(this, type, listener));
};

// A signal comes from the event-target module, which is loaded by then.
function abortError(signal) {
  return require('_event_target').abortedBy(signal);
}

// once (emitter, name, [{signal}]): a promise of the arguments of the next such event; an
// 'error' event first rejects it, and so does an abort of the signal.
EventEmitter.once = function once(emitter, name, options) {
  var signal = options && options.signal;
  if (signal && signal.aborted)
    return Promise.reject(abortError(signal));
  return new Promise(function(resolve, reject) {
    function onevent() {
      cleanup();
      resolve(Array.prototype.slice.call(arguments));
    }
    function onerror(err) {
      cleanup();
      reject(err);
    }
    function onabort() {
      cleanup();
      reject(abortError(signal));
    }
    function cleanup() {
      emitter.removeListener(name, onevent);
      if (name !== 'error')
        emitter.removeListener('error', onerror);
      if (signal)
        signal.removeEventListener('abort', onabort);
    }
    emitter.on(name, onevent);
    if (name !== 'error')
      emitter.on('error', onerror);
    if (signal)
      signal.addEventListener('abort', onabort, { once: true });
  });
};

// Fast paths of the library's hottest events, kept here beside the listener layout they read.
// A call site that sees a single function is several times faster than emit's own site, which
// sees the listeners of every event: the hot callers call a lone listener from a site of their
// own instead of through emit.

// The lone listener of `type`, when emit would do nothing but call it (no domain, emit not
// replaced); null otherwise.
EventEmitter._loneListener = function(emitter, type) {
  var events = emitter._events;
  var handler = events && events[type];
  if (typeof handler !== 'function' || emitter.domain ||
      emitter.emit !== EventEmitter.prototype.emit)
    return null;
  return handler;
};

// Stores the first listener of `type` as addListener would, when nothing watches new
// listeners and `on` is not replaced; false (nothing stored) otherwise. Callers that add a
// listener to each of many objects of one kind store it from here, a site that sees only their
// kind's events objects.
EventEmitter._addFirstListener = function(emitter, type, listener) {
  var events = emitter._events;
  if (!events || events.newListener !== undefined || events[type] !== undefined ||
      emitter.on !== EventEmitter.prototype.on)
    return false;
  events[type] = listener;
  return true;
};
