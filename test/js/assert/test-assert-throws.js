var common = require('../../common');
var assert = require('assert');

function thrower(value) {
  return function() { throw value; };
}
function quiet() {}
function failure(fn) {
  try {
    fn();
  } catch (e) {
    return e;
  }
  throw new Error('nothing thrown');
}

var typeError = new TypeError('wrong type');

// Matching forms: constructor, regular expression, validation function.
assert.throws(thrower(typeError));
assert.throws(thrower(typeError), TypeError);
assert.throws(thrower(typeError), Error);
assert.throws(thrower(typeError), /wrong/);
assert.throws(thrower('plain string'), /plain/);
assert.throws(thrower(typeError), function(e) { return e === typeError; });
assert.throws(thrower(typeError), (e) => e.message === 'wrong type');
var receiver;
assert.throws(thrower(typeError), function() { receiver = this; return true; });
common.deepEqual(receiver, {});

// A thrown value that does not match is rethrown as it is.
[[RangeError], [/right/], [function() { return 'yes'; }], [function() { return 1; }]]
    .forEach(function(expected) {
      common.equal(failure(function() { assert.throws(thrower(typeError), expected[0]); }),
                   typeError);
    });

// A falsy thrown value still counts as thrown, but never matches.
assert.throws(thrower(0));
common.equal(failure(function() { assert.throws(thrower(0), /0/); }), 0);

// Missing exceptions: the messages, with the expected error's name and the caller's text.
// [arguments after the block, message]
var missing = [
  [[], 'Missing expected exception..'],
  [[TypeError], 'Missing expected exception (TypeError)..'],
  [[TypeError, 'why'], 'Missing expected exception (TypeError). why'],
  [['why'], 'Missing expected exception. why'],
  [[/x/], 'Missing expected exception..'],
  [[/x/, 'why'], 'Missing expected exception. why']
];
missing.forEach(function(c, i) {
  var e = failure(function() { assert.throws.apply(null, [quiet].concat(c[0])); });
  common.ok(e instanceof assert.AssertionError, 'case ' + i);
  common.equal(e.message, c[1], 'case ' + i);
  common.equal(e.generatedMessage, false);
  common.equal(e.operator, undefined);
  common.ok(e.stack.split('\n')[1].indexOf('assert.js') === -1, e.stack);
});

// A string second argument is the message, not the expected error: anything thrown passes.
assert.throws(thrower(typeError), 'wrong type');
assert.throws(thrower(new Error('other')), 'wrong type');

// doesNotThrow: quiet blocks pass; a matching exception is reported, any other rethrown.
assert.doesNotThrow(quiet);
assert.doesNotThrow(quiet, 'message');
common.equal(failure(function() { assert.doesNotThrow(thrower(typeError)); }), typeError);
common.equal(failure(function() { assert.doesNotThrow(thrower(typeError), 'why'); }),
             typeError);
common.equal(failure(function() { assert.doesNotThrow(thrower(typeError), RangeError); }),
             typeError);
var unwanted = [
  [[TypeError], 'Got unwanted exception (TypeError)..'],
  [[TypeError, 'why'], 'Got unwanted exception (TypeError). why'],
  [[/wrong/, 'why'], 'Got unwanted exception. why']
];
unwanted.forEach(function(c, i) {
  var e = failure(function() {
    assert.doesNotThrow.apply(null, [thrower(typeError)].concat(c[0]));
  });
  common.ok(e instanceof assert.AssertionError, 'case ' + i);
  common.equal(e.message, c[1]);
  common.equal(e.actual, typeError);
});
