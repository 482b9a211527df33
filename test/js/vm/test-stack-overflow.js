// A stack overflow is a RangeError wherever it surfaces: in plain code, inside the engine's
// own recursion, in the library, and inside other contexts.
'use strict';
var common = require('../../common');
var EventEmitter = require('events').EventEmitter;
var util = require('util');
var vm = require('vm');

function overflow(fn) {
  try {
    fn();
  } catch (e) {
    return e;
  }
  common.fail('no overflow');
}

var deepText = new Array(200001).join('[') + new Array(200001).join(']');
var deepObject = {};
for (var i = 0, o = deepObject; i < 100000; i++) o = o.next = {};

var cases = {
  'a function calling itself': function() { (function f() { f(); })(); },
  'a JSON reviver': function() { JSON.parse(deepText, function(k, v) { return v; }); },
  'JSON.stringify': function() { JSON.stringify(JSON.parse(deepText)); },
  'a listener that emits': function() {
    var e = new EventEmitter();
    e.on('x', function() { e.emit('x'); });
    e.emit('x');
  },
  'inspect': function() { util.inspect(deepObject, { depth: null }); },
  'runInThisContext': function() { vm.runInThisContext('(function f() { f(); })()'); },
};
Object.keys(cases).forEach(function(name) {
  var e = overflow(cases[name]);
  common.ok(e instanceof RangeError, name + ': ' + e);
  common.ok(e instanceof Error);
  common.ok(/recursion/.test(e.message), name + ': ' + e.message);
});

// In a new context, against that context's own RangeError.
common.equal(vm.runInNewContext(
    'try { (function f() { f(); })(); } catch (e) { e instanceof RangeError && e.message }'),
    'too much recursion');

// Other errors keep their kinds.
common.equal(overflow(function() { null.x; }) instanceof RangeError, false);
common.equal(overflow(function() { new Array(-1); }) instanceof RangeError, true);
