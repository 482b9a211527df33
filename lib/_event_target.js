'use strict';

// EventTarget and Event, and on them AbortController and AbortSignal: the cancellation
// objects that timers' promise forms and events.once accept as `signal`.

function DOMException(message, name) {
  if (!(this instanceof DOMException))
    return new DOMException(message, name);
  var error = new Error(message === undefined ? '' : String(message));
  Object.setPrototypeOf(error, DOMException.prototype);
  Object.defineProperty(error, 'name', { value: name === undefined ? 'Error' : String(name),
                                         writable: true, configurable: true });
  return error;
}
DOMException.prototype = Object.create(Error.prototype, {
  constructor: { value: DOMException, writable: true, configurable: true }
});
Object.defineProperty(DOMException.prototype, 'code', {
  configurable: true,
  get: function() { return this.name === 'AbortError' ? 20 : 0; }
});

function Event(type, options) {
  if (arguments.length === 0)
    throw new TypeError('The "type" argument is required');
  this.type = String(type);
  this.bubbles = !!(options && options.bubbles);
  this.cancelable = !!(options && options.cancelable);
  this.defaultPrevented = false;
  this.timeStamp = Date.now();
  this.target = null;
  this.currentTarget = null;
  this._stopped = false;
}

Event.prototype.preventDefault = function() {
  if (this.cancelable)
    this.defaultPrevented = true;
};

Event.prototype.stopImmediatePropagation = function() {
  this._stopped = true;
};

Event.prototype.stopPropagation = function() {};

function EventTarget() {
  this._listeners = new Map();
}

// A listener is a function or an object with handleEvent; each is registered once per type.
EventTarget.prototype.addEventListener = function(type, listener, options) {
  if (listener === null || listener === undefined)
    return;
  var once = !!(options && typeof options === 'object' && options.once);
  var list = this._listeners.get(type);
  if (!list) {
    list = [];
    this._listeners.set(type, list);
  }
  for (var i = 0; i < list.length; i++) {
    if (list[i].listener === listener)
      return;
  }
  list.push({ listener: listener, once: once });
};

EventTarget.prototype.removeEventListener = function(type, listener) {
  var list = this._listeners.get(type);
  if (!list)
    return;
  for (var i = 0; i < list.length; i++) {
    if (list[i].listener === listener) {
      list.splice(i, 1);
      return;
    }
  }
};

// Listeners run in order; a throwing one is reported as uncaught without stopping the rest.
EventTarget.prototype.dispatchEvent = function(event) {
  if (!(event instanceof Event))
    throw new TypeError('The "event" argument must be an instance of Event');
  event.target = event.currentTarget = this;
  var handler = this['on' + event.type];
  var list = (this._listeners.get(event.type) || []).slice();
  if (typeof handler === 'function')
    list.unshift({ listener: handler, once: false, property: true });
  for (var i = 0; i < list.length && !event._stopped; i++) {
    var entry = list[i];
    if (entry.once)
      this.removeEventListener(event.type, entry.listener);
    try {
      if (typeof entry.listener === 'function')
        entry.listener.call(this, event);
      else
        entry.listener.handleEvent(event);
    } catch (err) {
      process.nextTick(function() { throw err; });
    }
  }
  event.currentTarget = null;
  return !event.defaultPrevented;
};

function abortError() {
  return new DOMException('This operation was aborted', 'AbortError');
}

function AbortSignal() {
  throw new TypeError('Illegal constructor');
}
AbortSignal.prototype = Object.create(EventTarget.prototype, {
  constructor: { value: AbortSignal, writable: true, configurable: true }
});
AbortSignal.prototype.onabort = null;

function newSignal() {
  var signal = Object.create(AbortSignal.prototype);
  EventTarget.call(signal);
  signal.aborted = false;
  signal.reason = undefined;
  return signal;
}

function abortSignal(signal, reason) {
  if (signal.aborted)
    return;
  signal.aborted = true;
  signal.reason = reason === undefined ? abortError() : reason;
  signal.dispatchEvent(new Event('abort'));
}

AbortSignal.prototype.throwIfAborted = function() {
  if (this.aborted)
    throw this.reason;
};

AbortSignal.abort = function(reason) {
  var signal = newSignal();
  abortSignal(signal, reason);
  return signal;
};

// Aborted after ms milliseconds with a TimeoutError; the timer keeps no process alive.
AbortSignal.timeout = function(ms) {
  var signal = newSignal();
  var timer = setTimeout(function() {
    abortSignal(signal, new DOMException('The operation was aborted due to timeout',
                                         'TimeoutError'));
  }, ms);
  timer.unref();
  return signal;
};

function AbortController() {
  this.signal = newSignal();
}

AbortController.prototype.abort = function(reason) {
  abortSignal(this.signal, reason);
};

exports.DOMException = DOMException;
exports.Event = Event;
exports.EventTarget = EventTarget;
exports.AbortController = AbortController;
exports.AbortSignal = AbortSignal;

// The error of an operation given up because its signal was aborted, the reason its cause.
exports.abortedBy = function(signal) {
  var er = new Error('The operation was aborted');
  er.name = 'AbortError';
  er.code = 'ABORT_ERR';
  er.cause = signal.reason;
  return er;
};
