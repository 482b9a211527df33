'use strict';

// The assert module: assertions that throw an AssertionError with the values compared.

var util = require('util');
var pSlice = Array.prototype.slice;

// The module is the function ok itself.
var assert = module.exports = ok;

assert.AssertionError = function AssertionError(options) {
  this.name = 'AssertionError';
  this.actual = options.actual;
  this.expected = options.expected;
  this.operator = options.operator;
  if (options.message) {
    this.message = options.message;
    this.generatedMessage = false;
  } else {
    this.message = getMessage(this);
    this.generatedMessage = true;
  }
  Error.captureStackTrace(this, options.stackStartFunction || fail);
};
util.inherits(assert.AssertionError, Error);

function truncate(s, n) {
  return s.length < n ? s : s.slice(0, n);
}

function getMessage(self) {
  return truncate(util.inspect(self.actual, { depth: null }), 128) + ' ' +
         self.operator + ' ' +
         truncate(util.inspect(self.expected, { depth: null }), 128);
}

function fail(actual, expected, message, operator, stackStartFunction) {
  throw new assert.AssertionError({
    message: message,
    actual: actual,
    expected: expected,
    operator: operator,
    stackStartFunction: stackStartFunction
  });
}
assert.fail = fail;

function ok(value, message) {
  if (!value) fail(value, true, message, '==', assert.ok);
}
assert.ok = ok;

assert.equal = function equal(actual, expected, message) {
  if (actual != expected) fail(actual, expected, message, '==', assert.equal);
};

assert.notEqual = function notEqual(actual, expected, message) {
  if (actual == expected) fail(actual, expected, message, '!=', assert.notEqual);
};

assert.deepEqual = function deepEqual(actual, expected, message) {
  if (!_deepEqual(actual, expected, [], []))
    fail(actual, expected, message, 'deepEqual', assert.deepEqual);
};

assert.notDeepEqual = function notDeepEqual(actual, expected, message) {
  if (_deepEqual(actual, expected, [], []))
    fail(actual, expected, message, 'notDeepEqual', assert.notDeepEqual);
};

assert.strictEqual = function strictEqual(actual, expected, message) {
  if (actual !== expected) fail(actual, expected, message, '===', assert.strictEqual);
};

assert.notStrictEqual = function notStrictEqual(actual, expected, message) {
  if (actual === expected) fail(actual, expected, message, '!==', assert.notStrictEqual);
};

// `seenA`/`seenB` hold the pairs of objects being compared further up, so that cyclic
// structures compare equal where their shapes match instead of recursing forever.
function _deepEqual(actual, expected, seenA, seenB) {
  if (actual === expected)
    return true;

  if (util.isBuffer(actual) && util.isBuffer(expected)) {
    if (actual.length !== expected.length) return false;
    for (var i = 0; i < actual.length; i++) {
      if (actual[i] !== expected[i]) return false;
    }
    return true;
  }

  if (util.isDate(actual) && util.isDate(expected))
    return actual.getTime() === expected.getTime();

  if (util.isRegExp(actual) && util.isRegExp(expected)) {
    return actual.source === expected.source &&
           actual.global === expected.global &&
           actual.multiline === expected.multiline &&
           actual.lastIndex === expected.lastIndex &&
           actual.ignoreCase === expected.ignoreCase;
  }

  if (!util.isObject(actual) && !util.isObject(expected))
    return actual == expected;

  return objEquiv(actual, expected, seenA, seenB);
}

function isArguments(object) {
  return Object.prototype.toString.call(object) === '[object Arguments]';
}

function objEquiv(a, b, seenA, seenB) {
  // A primitive has no keys to compare, whatever the engine's Object.keys makes of it.
  if (util.isPrimitive(a) || util.isPrimitive(b))
    return false;
  if (a.prototype !== b.prototype)
    return false;

  var aIsArgs = isArguments(a);
  var bIsArgs = isArguments(b);
  if (aIsArgs !== bIsArgs)
    return false;
  if (aIsArgs)
    return _deepEqual(pSlice.call(a), pSlice.call(b), seenA, seenB);

  var ka, kb, key, i;
  try {
    ka = Object.keys(a);
    kb = Object.keys(b);
  } catch (e) {
    return false;
  }
  if (ka.length !== kb.length)
    return false;
  ka.sort();
  kb.sort();
  for (i = ka.length - 1; i >= 0; i--) {
    if (ka[i] !== kb[i])
      return false;
  }

  for (i = seenA.length - 1; i >= 0; i--) {
    if (seenA[i] === a && seenB[i] === b)
      return true;
  }
  seenA.push(a);
  seenB.push(b);
  for (i = ka.length - 1; i >= 0; i--) {
    key = ka[i];
    if (!_deepEqual(a[key], b[key], seenA, seenB))
      return false;
  }
  seenA.pop();
  seenB.pop();
  return true;
}

function expectedException(actual, expected) {
  if (!actual || !expected)
    return false;

  if (Object.prototype.toString.call(expected) === '[object RegExp]')
    return expected.test(actual);
  // Arrow functions have no prototype: they can only be validation functions.
  if (expected.prototype !== undefined && actual instanceof expected)
    return true;
  return expected.call({}, actual) === true;
}

function _throws(shouldThrow, self, block, expected, message) {
  var actual;
  var threw = false;

  if (util.isString(expected)) {
    message = expected;
    expected = null;
  }

  try {
    block();
  } catch (e) {
    threw = true;
    actual = e;
  }

  message = (expected && expected.name ? ' (' + expected.name + ').' : '.') +
            (message ? ' ' + message : '.');

  if (shouldThrow && !threw)
    fail(actual, expected, 'Missing expected exception' + message, undefined, self);

  if (!shouldThrow && expectedException(actual, expected))
    fail(actual, expected, 'Got unwanted exception' + message, undefined, self);

  if ((shouldThrow && expected && !expectedException(actual, expected)) ||
      (!shouldThrow && threw))
    throw actual;
}

assert.throws = function throws(block, error, message) {
  _throws(true, assert.throws, block, error, message);
};

assert.doesNotThrow = function doesNotThrow(block, error, message) {
  _throws(false, assert.doesNotThrow, block, error, message);
};

assert.ifError = function(err) {
  if (err) throw err;
};
