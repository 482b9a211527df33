// Sandboxes made into contexts: reads and writes go through to the sandbox both ways, the
// script's own globals are copied back, and contexts share nothing with each other.
var common = require('../../common');
var vm = require('vm');

// Declarations land on the sandbox; undeclared globals are copied back; existing sandbox
// properties win over the copy.
var sandbox = { a: 1, kept: 'mine' };
var result = vm.runInNewContext(
    'var x = a + 1; function f() { return a; } a = 5; y = 7;' +
    '(function() { this.kept = "global"; this.fresh = "global"; })(); x', sandbox);
common.equal(result, 2);
common.equal(sandbox.x, 2);
common.equal(sandbox.a, 5, 'assignment to a sandbox property writes through');
common.equal(sandbox.y, 7, 'an undeclared global is copied back');
common.equal(sandbox.kept, 'mine', 'the copy does not overwrite the sandbox');
common.equal(sandbox.fresh, 'global');
common.equal(typeof sandbox.f, 'function');

// The other way: changes made outside are seen by the next run and by functions that the
// context defined earlier.
sandbox.a = 9;
common.equal(vm.runInContext('a + x', sandbox), 11);
common.equal(sandbox.f(), 9);
vm.runInContext('delete a', sandbox);
common.equal('a' in sandbox, false);
common.equal(vm.runInContext('typeof a', sandbox), 'undefined');
vm.runInContext('let counter = 1', sandbox);
common.equal(vm.runInContext('++counter', sandbox), 2, 'lexical declarations persist');

// `this` is the context's global: it reads the sandbox and then the context's builtins;
// the sandbox as a value reads as the same global.
var self = { own: 'value' };
self.me = self;
common.equal(vm.runInNewContext('this === me && this.me === this', self), true);
common.equal(vm.runInNewContext('this.own + typeof this.Array + typeof Math.max', self),
             'valuefunctionfunction');
vm.runInContext('this.viaThis = 1', self);
common.equal(self.viaThis, 1);
common.equal(vm.runInContext('Object.keys(this).sort()', self).join(),
             'me,own,viaThis');

// Nothing leaks between contexts or into this one.
vm.runInNewContext('leak = 1; var declared = 2; Array.prototype.polluted = true;', {});
common.equal(vm.runInNewContext('typeof leak + typeof declared + typeof [].polluted', {}),
             'undefinedundefinedundefined');
common.equal(typeof leak, 'undefined');
common.equal([].polluted, undefined);
common.ok(vm.runInNewContext('Array') !== Array, 'each context has its own builtins');

// createContext and isContext.
var made = vm.createContext();
common.equal(vm.isContext(made), true);
common.equal(vm.createContext(made), made, 'a context is not made twice');
var plain = {};
common.equal(vm.isContext(plain), false);
common.equal(vm.createContext(plain), plain);
common.equal(vm.isContext(plain), true);
[
  [function() { vm.isContext(1); }, 'sandbox must be an object'],
  [function() { vm.createContext('x'); }, 'sandbox must be an object'],
  [function() { process.binding('contextify').makeContext(1); },
   'sandbox argument must be an object.'],
  [function() { vm.runInContext('1', {}); },
   'sandbox argument must have been converted to a context.'],
  [function() { vm.runInContext('1', 5); }, 'contextifiedSandbox argument must be an object.']
].forEach(function(c) {
  common.throws(c[0], c[1], TypeError);
});

// One compiled script in many fresh contexts, and repeatedly in one.
var script = new vm.Script('count = (typeof count === "number" ? count : 0) + 1');
for (var i = 0; i < 1000; i++) {
  var box = {};
  common.equal(script.runInNewContext(box), 1);
  common.equal(box.count, 1);
}
var reused = vm.createContext({});
script.runInContext(reused);
script.runInContext(reused);
common.equal(script.runInContext(reused), 3);
