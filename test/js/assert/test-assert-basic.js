var common = require('../../common');
var assert = require('assert');

// Runs fn and returns the AssertionError it threw, or null.
function failure(fn) {
  try {
    fn();
  } catch (e) {
    if (e instanceof assert.AssertionError) return e;
    throw e;
  }
  return null;
}

common.equal(assert, assert.ok);

// [method, arguments, fails, operator]
var obj = {};
var cases = [
  ['ok', [true], false],
  ['ok', [1], false],
  ['ok', [0], true, '=='],
  ['ok', [''], true, '=='],
  ['ok', [], true, '=='],
  ['equal', [1, '1'], false],
  ['equal', [null, undefined], false],
  ['equal', [1, 2], true, '=='],
  ['notEqual', [1, 2], false],
  ['notEqual', [1, '1'], true, '!='],
  ['strictEqual', [obj, obj], false],
  ['strictEqual', [1, '1'], true, '==='],
  ['strictEqual', [NaN, NaN], true, '==='],
  ['notStrictEqual', [1, '1'], false],
  ['notStrictEqual', [obj, obj], true, '!=='],
  ['deepEqual', [{ a: [1] }, { a: [1] }], false],
  ['deepEqual', [{ a: 1 }, { a: 2 }], true, 'deepEqual'],
  ['notDeepEqual', [{ a: 1 }, { a: 2 }], false],
  ['notDeepEqual', [[1], ['1']], true, 'notDeepEqual']
];
cases.forEach(function(c, i) {
  var e = failure(function() { assert[c[0]].apply(null, c[1]); });
  common.equal(!!e, c[2], 'case ' + i + ' ' + c[0]);
  if (!e) return;
  common.equal(e.operator, c[3], 'operator of case ' + i);
  common.equal(e.actual, c[1][0]);
  common.equal(e.generatedMessage, true);
});
common.equal(failure(function() { assert(false); }).expected, true);

// The error: properties, generated and given messages, stack below the assertion.
(function() {
  var e = failure(function() { assert.equal({ a: [1, { b: 2 }] }, 'x'); });
  common.ok(e instanceof Error);
  common.equal(e.name, 'AssertionError');
  common.equal(e.message, "{ a: [ 1, { b: 2 } ] } == 'x'");
  // Unlimited depth in the generated message.
  e = failure(function() { assert.strictEqual({ a: { b: { c: { d: 1 } } } }, null); });
  common.equal(e.message, '{ a: { b: { c: { d: 1 } } } } === null');
  e = failure(function() { assert.equal(1, 2, 'mine'); });
  common.equal(e.message, 'mine');
  common.equal(e.generatedMessage, false);
  common.equal(e.expected, 2);
  common.ok(/^AssertionError: mine\n    at /.test(e.stack), e.stack);
  common.ok(e.stack.split('\n')[1].indexOf('assert.js') === -1, 'first frame is the caller: ' +
            e.stack.split('\n')[1]);
  common.ok(/test-assert-basic\.js/.test(e.stack.split('\n')[1]), e.stack);
  // Values are cut to 128 characters each.
  var long = new Array(200).join('a');
  e = failure(function() { assert.equal(long, long + 'b'); });
  var side = "'" + long.slice(0, 127);
  common.equal(e.message, side + ' == ' + side);
  // 127 characters stay whole.
  var short = new Array(126).join('b');
  e = failure(function() { assert.equal(short, 1); });
  common.equal(e.message, "'" + short + "' == 1");
})();

// fail and the constructor.
(function() {
  var e = failure(function() { assert.fail(1, 2, undefined, '>'); });
  common.equal(e.message, '1 > 2');
  e = failure(function() { assert.fail(1, 2, 'custom', '>'); });
  common.equal(e.message, 'custom');
  common.ok(e.stack.split('\n')[1].indexOf('assert.js') === -1, e.stack);
  function helper() { assert.fail(1, 2, 'from helper', '==', helper); }
  e = failure(function outer() { helper(); });
  common.ok(/^    at outer /.test(e.stack.split('\n')[1]), e.stack);
  var made = new assert.AssertionError({ actual: 'a', expected: 'b', operator: 'op' });
  common.equal(made.message, "'a' op 'b'");
  common.equal(made.generatedMessage, true);
})();

// ifError throws any truthy value itself.
(function() {
  assert.ifError(null);
  assert.ifError(undefined);
  assert.ifError(0);
  var err = new Error('e');
  common.equal(common.throws(function() { assert.ifError(err); }, 'e'), err);
  try {
    assert.ifError('text');
  } catch (e) {
    common.equal(e, 'text');
  }
})();
