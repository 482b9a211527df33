var common = require('../../common');
var util = require('util');

var circular = {};
circular.self = circular;

// [arguments, expected text]
var cases = [
  [[], ''],
  [['plain'], 'plain'],
  [['%s', 'a'], 'a'],
  [['%s', 42], '42'],
  [['%s', null], 'null'],
  [['%s', undefined], 'undefined'],
  [['%s', { a: 1 }], '[object Object]'],
  [['%d', '42'], '42'],
  [['%d', 'abc'], 'NaN'],
  [['%d', '0x10'], '16'],
  [['%j', { a: [1, 'b'] }], '{"a":[1,"b"]}'],
  [['%j', circular], '[Circular]'],
  [['%j', undefined], 'undefined'],
  [['100%% sure'], '100% sure'],
  [['%%s', 'x'], '%s x'],
  [['%%%s', 'x'], '%x'],
  [['%s %s', 'a'], 'a %s'],
  [['%d %j %s'], '%d %j %s'],
  [['%x %s', 'a'], '%x a'],
  [['trailing %'], 'trailing %'],
  [['%', 1], '% 1'],
  [['%s:%s', 'a', 'b', 'c', 'd'], 'a:b c d'],
  [['a', null, undefined, 1, true, 'b'], 'a null undefined 1 true b'],
  [['a', { b: 1 }, [2]], 'a { b: 1 } [ 2 ]'],
  // Functions are not objects here: they are appended as strings.
  [['a', function f() {}], 'a function f() {}'],
  // A first argument that is not a string: everything is inspected.
  [[1, 'a', { b: 'c' }], "1 'a' { b: 'c' }"],
  [[{ x: 1 }], '{ x: 1 }'],
  [[null, '%s'], "null '%s'"],
  [[undefined], 'undefined']
];

cases.forEach(function(c, i) {
  common.equal(util.format.apply(util, c[0]), c[1], 'format case ' + i);
});

// A throwing toString propagates from %s.
common.throws(function() {
  util.format('%s', { toString: function() { throw new Error('nope'); } });
}, 'nope');
