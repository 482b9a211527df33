// Native addons built by the test suite against the public header: a working one, and the
// records process.dlopen refuses.
var common = require('../../common');
var path = require('path');

var dir = process.env.KESH_TEST_ADDONS;
common.ok(dir, 'KESH_TEST_ADDONS names the folder of the test addons');
function addon(name) {
  return path.join(dir, name + '.kesh');
}

var hello = require(addon('hello'));
common.equal(hello.hello(), 'world');
common.equal(require(addon('hello')), hello, 'cached like any module');

// Errors made with the runtime's helpers.
[
  ['type', TypeError, 'bad type'],
  ['range', RangeError, 'out of range'],
  ['uv', Error, /^ENOENT, .* '\/nowhere'$/, { code: 'ENOENT', errno: -2, syscall: 'open', path: '/nowhere' }],
  ['errno', Error, /^EACCES, /, { code: 'EACCES', errno: 13, syscall: 'read' }]
].forEach(function(c) {
  var e = common.throws(function() { hello.fail(c[0]); }, c[2], c[1]);
  var fields = c[3] || {};
  Object.keys(fields).forEach(function(k) {
    common.equal(e[k], fields[k], c[0] + ' ' + k);
  });
});

// A loop callback enters script through MakeCallback, which then runs the next-tick queue:
// nothing else would run the tick queued here.
hello.later(common.mustCall(function(value) {
  common.equal(value, 42);
  common.equal(this, hello);
  process.nextTick(common.mustCall());
}), 42);

// An exception from such a callback is an uncaught exception of the process.
process.on('uncaughtException', common.mustCall(function(e) {
  common.equal(e.message, 'from the loop');
}));
hello.later(function() { throw new Error('from the loop'); });

[
  ['wrong_version', 'Module version mismatch. Expected 14, got 13.'],
  ['builtin_flag', 'Built-in module self-registered.'],
  ['no_record', 'Module did not self-register.']
].forEach(function(c) {
  common.throws(function() { require(addon(c[0])); }, c[1]);
  common.equal(require.cache[addon(c[0])], undefined, c[0] + ' is not cached');
});

common.throws(function() { process.dlopen({ exports: {} }); },
              'process.dlopen takes exactly 2 arguments.');
common.throws(function() { process.dlopen({ exports: {} }, addon('missing')); },
              /missing\.kesh: cannot open shared object file/);
