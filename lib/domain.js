'use strict';

// Loading this module makes the whole runtime domain-aware: new emitters join the active
// domain, and native callbacks and the next-tick queue enter and exit domains.

var util = require('util');
var EventEmitter = require('events');

EventEmitter.usingDomains = true;

// The active domain lives in element 0, where the native side reads it.
var _domain = [null];
Object.defineProperty(process, 'domain', {
  enumerable: true,
  get: function() {
    return _domain[0];
  },
  set: function(arg) {
    return _domain[0] = arg;
  }
});

// Element 0: the depth of the domain stack, shared with the native side.
var _domain_flag = process._setupDomainUse(_domain, {});

exports.Domain = Domain;

exports.create = exports.createDomain = function() {
  return new Domain();
};

// Domains entered and not yet exited, innermost last.
var stack = [];
exports._stack = stack;
exports.active = null;

function Domain() {
  EventEmitter.call(this);
  this.members = [];
}
util.inherits(Domain, EventEmitter);

Domain.prototype.members = undefined;
Domain.prototype._disposed = undefined;

function setActive(domain) {
  exports.active = process.domain = domain;
}

// Called by process._fatalException for an exception thrown while this domain is active.
Domain.prototype._errorHandler = function errorHandler(er) {
  var caught = false;

  if (this._disposed)
    return true;

  if (!util.isPrimitive(er)) {
    er.domain = this;
    er.domainThrown = true;
  }

  try {
    // True with a listener, false without one; a throwing listener is handled below.
    caught = this.emit('error', er);

    // An uncaught exception ends the tick: no domain stays entered past it.
    stack.length = 0;
    setActive(null);
  } catch (er2) {
    // The listener threw: an outer domain may catch this second error, or else the
    // process fails with it.
    if (this === exports.active)
      stack.pop();
    if (stack.length) {
      setActive(stack[stack.length - 1]);
      caught = process._fatalException(er2);
    } else {
      caught = false;
    }
  }
  return caught;
};

Domain.prototype.enter = function() {
  if (this._disposed)
    return;

  // Pushed even when already active, so that every enter has its exit.
  setActive(this);
  stack.push(this);
  _domain_flag[0] = stack.length;
};

// Leaves this domain and every domain entered after it.
Domain.prototype.exit = function() {
  var index = stack.lastIndexOf(this);
  if (this._disposed || index === -1)
    return;

  stack.splice(index);
  _domain_flag[0] = stack.length;

  setActive(stack[stack.length - 1]);
};

// Takes an emitter or a timer into this domain.
Domain.prototype.add = function(ee) {
  if (this._disposed || ee.domain === this)
    return;

  // A domain must not take in one of its own ancestors: errors would go round forever.
  // Refused before anything changes.
  if (this.domain && (ee instanceof Domain)) {
    for (var d = this.domain; d; d = d.domain) {
      if (ee === d)
        return;
    }
  }

  if (ee.domain)
    ee.domain.remove(ee);

  ee.domain = this;
  this.members.push(ee);
};

Domain.prototype.remove = function(ee) {
  ee.domain = null;
  var index = this.members.indexOf(ee);
  if (index !== -1)
    this.members.splice(index, 1);
};

Domain.prototype.run = function(fn) {
  if (this._disposed)
    return;
  this.enter();
  var ret = fn.call(this);
  this.exit();
  return ret;
};

function callInside(domain, cb, receiver, args) {
  domain.enter();
  var ret = cb.apply(receiver, args);
  domain.exit();
  return ret;
}

Domain.prototype.bind = function(cb) {
  var self = this;

  function runBound() {
    if (self._disposed)
      return;
    return callInside(self, cb, this, arguments);
  }

  runBound.domain = this;
  return runBound;
};

// Like bind, but an Error as first argument goes to the domain's 'error' event instead of
// to cb, which otherwise gets the arguments after the first.
Domain.prototype.intercept = function(cb) {
  var self = this;

  function runIntercepted(er) {
    if (self._disposed)
      return;

    if (er && er instanceof Error) {
      er.domainBound = cb;
      er.domainThrown = false;
      er.domain = self;
      self.emit('error', er);
      return;
    }

    return callInside(self, cb, this, Array.prototype.slice.call(arguments, 1));
  }

  runIntercepted.domain = this;
  return runIntercepted;
};

Domain.prototype.dispose = util.deprecate(function() {
  if (this._disposed)
    return;

  this.exit();

  if (this.domain)
    this.domain.remove(this);

  // Let the members go.
  this.members.length = 0;

  this._disposed = true;
}, 'domain.dispose() is deprecated: handle errors in the domain\'s \'error\' listener ' +
   'and release resources there instead.');
