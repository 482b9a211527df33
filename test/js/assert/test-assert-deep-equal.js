var common = require('../../common');
var assert = require('assert');

function args() { return arguments; }
function Foo() { this.a = 1; }
function Bar() { this.a = 1; }
var re = /a/g;
var reMoved = /a/g;
reMoved.lastIndex = 3;
var withProto1 = { prototype: 1 };
var withProto2 = { prototype: 2 };
var cycleA = { v: 1 };
cycleA.self = cycleA;
var cycleB = { v: 1 };
cycleB.self = cycleB;
var cycleC = { v: 2 };
cycleC.self = cycleC;
var throwingKeys = new Proxy({}, { ownKeys: function() { throw new Error('no keys'); } });

// [actual, expected, deeply equal]
var cases = [
  [1, 1, true],
  [1, '1', true],
  [null, undefined, true],
  [0, false, true],
  [1, 2, false],
  ['a', 'b', false],
  [NaN, NaN, false],
  [new Date(2000, 1, 1), new Date(2000, 1, 1), true],
  [new Date(2000, 1, 1), new Date(2000, 1, 2), false],
  [new Date(NaN), new Date(NaN), false],
  [/a/g, /a/g, true],
  [/a/g, /a/i, false],
  [/a/g, /b/g, false],
  [/a/m, /a/, false],
  [re, reMoved, false],
  [[1, 2], [1, 2], true],
  [[1, 2], [2, 1], false],
  [[1, 2], { 0: 1, 1: 2 }, true],
  [{ a: 1, b: 2 }, { b: 2, a: 1 }, true],
  [{ a: 1 }, { a: 1, b: undefined }, false],
  [{ a: [1, { b: 2 }] }, { a: [1, { b: '2' }] }, true],
  [{ a: [1, { b: 2 }] }, { a: [1, { b: 3 }] }, false],
  [new Foo(), new Bar(), true],
  [withProto1, withProto2, false],
  [args(1, 2), args(1, 2), true],
  [args(1, 2), args(1, 3), false],
  [args(1, 2), [1, 2], false],
  [[1, 2], args(1, 2), false],
  [null, {}, false],
  [{}, null, false],
  [undefined, {}, false],
  [function() {}, function() {}, false],
  ['ab', { 0: 'a', 1: 'b' }, false],
  [new Buffer([1, 2, 3]), new Buffer([1, 2, 3]), true],
  [new Buffer([1, 2, 3]), new Buffer([1, 2, 4]), false],
  [new Buffer([1, 2, 3]), new Buffer([1, 2]), false],
  [new Buffer(0), new Buffer(0), true],
  [cycleA, cycleB, true],
  [cycleA, cycleC, false],
  [throwingKeys, {}, false]
];

cases.forEach(function(c, i) {
  var threw = null;
  try {
    assert.deepEqual(c[0], c[1], 'given message');
  } catch (e) {
    if (!(e instanceof assert.AssertionError)) throw e;
    threw = e;
  }
  common.equal(threw === null, c[2], 'deepEqual case ' + i);
  if (threw) common.equal(threw.operator, 'deepEqual');

  threw = null;
  try {
    assert.notDeepEqual(c[0], c[1], 'given message');
  } catch (e) {
    if (!(e instanceof assert.AssertionError)) throw e;
    threw = e;
  }
  common.equal(threw !== null, c[2], 'notDeepEqual case ' + i);
});
