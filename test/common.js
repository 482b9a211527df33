// Shared helpers for the script tests. Each test file is run by build/kesh; a test fails by
// throwing (or by exiting with a status other than 0).
'use strict';

var path = require('path');

exports.testDir = path.dirname(__filename);
exports.fixturesDir = path.join(exports.testDir, 'fixtures');
// Unique per process: a test that leaves its folder behind cannot disturb a later one that
// gets the same process id.
exports.tmpDir = path.join(process.env.TEST_TMPDIR || '/tmp',
                           'kesh-test-' + process.pid + '-' + Date.now().toString(36));

function fail(message) {
  var e = new Error(message);
  e.name = 'AssertionError';
  throw e;
}
exports.fail = fail;

function show(v) {
  try {
    return typeof v === 'string' ? JSON.stringify(v) : require('util').inspect(v);
  } catch (e) {
    return String(v);
  }
}

exports.ok = function(value, message) {
  if (!value) fail(message || 'expected a true value, got ' + show(value));
};

exports.equal = function(actual, expected, message) {
  if (actual !== expected && !(actual !== actual && expected !== expected))
    fail((message ? message + ': ' : '') + 'expected ' + show(expected) + ', got ' + show(actual));
};

function deepEqual(a, b) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  var ka = Object.keys(a), kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (var i = 0; i < ka.length; i++)
    if (!Object.prototype.hasOwnProperty.call(b, ka[i]) || !deepEqual(a[ka[i]], b[ka[i]])) return false;
  return true;
}

exports.deepEqual = function(actual, expected, message) {
  if (!deepEqual(actual, expected))
    fail((message ? message + ': ' : '') + 'expected ' + show(expected) + ', got ' + show(actual));
};

// Calls fn and checks that it throws an error whose message matches `pattern` (a RegExp or
// an exact string) and, when given, is an instance of `type`.
exports.throws = function(fn, pattern, type) {
  var thrown = false, error;
  try {
    fn();
  } catch (e) {
    thrown = true;
    error = e;
  }
  if (!thrown) fail('expected an exception matching ' + show(pattern));
  var message = error && error.message !== undefined ? error.message : String(error);
  if (pattern instanceof RegExp ? !pattern.test(message) : message !== pattern)
    fail('expected an exception matching ' + show(pattern) + ', got ' + show(message));
  if (type && !(error instanceof type))
    fail('expected a ' + type.name + ', got ' + show(error));
  return error;
};

// Wraps fn; the process fails at exit unless the wrapper ran exactly `times` times (1).
var mustCallChecks = [];
exports.mustCall = function(fn, times) {
  var check = { expected: times === undefined ? 1 : times, actual: 0,
                stack: new Error().stack };
  mustCallChecks.push(check);
  return function() {
    check.actual++;
    if (fn) return fn.apply(this, arguments);
  };
};

process.on('exit', function(code) {
  if (code !== 0) return;
  mustCallChecks.forEach(function(check) {
    if (check.actual !== check.expected) {
      process._rawDebug('mustCall: expected ' + check.expected + ' calls, got ' +
                        check.actual + '\n' + check.stack);
      process.exitCode = 1;
    }
  });
});
