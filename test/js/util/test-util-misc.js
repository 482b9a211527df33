var common = require('../../common');
var util = require('util');
var EventEmitter = require('events');

common.equal(require('sys'), util);

// Captures what is written to process.stdout and process.stderr while fn runs.
function capture(fn) {
  var out = { stdout: '', stderr: '' };
  var saved = { stdout: process.stdout.write, stderr: process.stderr.write };
  process.stdout.write = function(s) { out.stdout += s; return true; };
  process.stderr.write = function(s) { out.stderr += s; return true; };
  try {
    fn();
  } finally {
    process.stdout.write = saved.stdout;
    process.stderr.write = saved.stderr;
  }
  return out;
}

// inherits
(function() {
  function Base() {}
  Base.prototype.hello = function() { return 'base'; };
  function Derived() { Base.call(this); }
  util.inherits(Derived, Base);
  var d = new Derived();
  common.equal(Derived.super_, Base);
  common.equal(d.hello(), 'base');
  common.ok(d instanceof Base);
  common.equal(d.constructor, Derived);
  var desc = Object.getOwnPropertyDescriptor(Derived.prototype, 'constructor');
  common.deepEqual([desc.enumerable, desc.writable, desc.configurable], [false, true, true]);
  common.equal(Object.getPrototypeOf(Derived.prototype), Base.prototype);
})();

// _extend copies own enumerable properties; non-objects leave the origin alone.
(function() {
  var origin = { a: 1, b: 1 };
  var add = Object.create({ inherited: 1 });
  add.b = 2;
  add.c = 3;
  Object.defineProperty(add, 'hidden', { value: 4, enumerable: false });
  common.equal(util._extend(origin, add), origin);
  common.deepEqual(origin, { a: 1, b: 2, c: 3 });
  [null, undefined, 0, 'str', true].forEach(function(v) {
    common.deepEqual(util._extend({ a: 1 }, v), { a: 1 });
  });
})();

// Predicates: [name, values that pass, values that fail]
(function() {
  function F() {}
  var fakeDate = {};
  var notReallyError = Object.create(Error.prototype);
  var sym = Symbol('s');
  var table = [
    ['isArray', [[], new Array(3)], [{ length: 0 }, 'a', arguments]],
    ['isBoolean', [true, false], [0, new Boolean(true), 'true']],
    ['isNull', [null], [undefined, 0, {}]],
    ['isNullOrUndefined', [null, undefined], [0, '', false, NaN]],
    ['isNumber', [0, NaN, Infinity, -1.5], ['1', new Number(1), null]],
    ['isString', ['', 'a'], [new String('a'), 1, null]],
    ['isSymbol', [sym], ['Symbol(s)', {}]],
    ['isUndefined', [undefined, void 0], [null, 0, '']],
    ['isObject', [{}, [], new Date(), /x/], [null, undefined, F, 'o', 1]],
    ['isFunction', [F, Object, function() {}], [{}, null, /x/]],
    ['isRegExp', [/x/, new RegExp('y')], [{}, 'x', { source: 'x' }]],
    ['isDate', [new Date(), new Date(NaN)], [Date.now(), {}, fakeDate]],
    ['isError', [new Error(), new TypeError('t'), notReallyError], [{ message: 'm', name: 'Error' }, 'Error']],
    ['isPrimitive', [null, undefined, 1, 'a', true, sym], [{}, [], F, new String('a')]]
  ];
  table.forEach(function(row) {
    row[1].forEach(function(v, i) { common.equal(util[row[0]](v), true, row[0] + ' pass ' + i); });
    row[2].forEach(function(v, i) { common.equal(util[row[0]](v), false, row[0] + ' fail ' + i); });
  });
  common.equal(util.isArray, Array.isArray);
})();

// _errnoException names the loop error in message, code and errno.
(function() {
  var e = util._errnoException(-2, 'open');
  common.ok(e instanceof Error);
  common.equal(e.message, 'open ENOENT');
  common.equal(e.code, 'ENOENT');
  common.equal(e.errno, 'ENOENT');
  common.equal(e.syscall, 'open');
  common.equal(util._errnoException(-13, 'connect', '127.0.0.1:80').message,
               'connect EACCES 127.0.0.1:80');
})();

// log: "<day> <Mon> <hh:mm:ss> - <formatted>"
(function() {
  var out = capture(function() { util.log('value %d', 5, { a: 1 }); });
  common.ok(/^\d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d:\d\d:\d\d - value 5 \{ a: 1 \}\n$/
            .test(out.stdout), out.stdout);
})();

// deprecate: the message once, then the function on every call with receiver and arguments.
(function() {
  var calls = [];
  var fn = util.deprecate(function(a, b) { calls.push([this, a, b]); return a + b; }, 'old thing');
  var recv = {};
  var out = capture(function() {
    common.equal(fn.call(recv, 1, 2), 3);
    common.equal(fn.call(recv, 3, 4), 7);
  });
  common.equal(out.stderr, 'old thing\n');
  common.deepEqual(calls, [[recv, 1, 2], [recv, 3, 4]]);

  process.traceDeprecation = true;
  out = capture(function() { util.deprecate(function() {}, 'traced')(); });
  process.traceDeprecation = false;
  common.ok(/^Trace: traced\n    at /.test(out.stderr), out.stderr);

  process.throwDeprecation = true;
  var once = util.deprecate(function() { return 'ran'; }, 'thrown');
  common.throws(once, 'thrown', Error);
  process.throwDeprecation = false;
  common.equal(once(), 'ran');

  process.noDeprecation = true;
  function plain() {}
  common.equal(util.deprecate(plain, 'silent'), plain);
  process.noDeprecation = false;
})();

// The deprecated output helpers, each warning once.
(function() {
  var out = capture(function() {
    util.print('a', 1, null);
    util.print('b');
    util.puts('x', 'y');
    util.debug('dbg');
    util.error('e1', 'e2');
    util.p({ a: 1 }, 'q');
  });
  common.equal(out.stdout, 'a1nullbx\ny\n');
  common.equal(out.stderr,
               'util.print: Use console.log instead\n' +
               'util.puts: Use console.log instead\n' +
               'util.debug: Use console.error instead\nDEBUG: dbg\n' +
               'util.error: Use console.error instead\ne1\ne2\n' +
               "util.p: Use console.error() instead\n{ a: 1 }\n'q'\n");
})();

// pump: data flows with back-pressure, 'end' ends the writable, the callback runs once.
(function() {
  var r = new EventEmitter();
  var w = new EventEmitter();
  var log = [];
  r.pause = function() { log.push('pause'); };
  r.resume = function() { log.push('resume'); };
  r.destroy = function() { log.push('destroy'); };
  w.write = function(chunk) { log.push('write ' + chunk); return chunk !== 'full'; };
  w.end = function() { log.push('end'); };
  var results = [];
  var out = capture(function() {
    util.pump(r, w, function(er) { results.push(er); });
  });
  common.equal(out.stderr, 'util.pump(): Use readableStream.pipe() instead\n');
  r.emit('data', 'one');
  r.emit('data', 'full');
  w.emit('drain');
  r.emit('end');
  var failure = new Error('write failed');
  w.emit('error', failure);
  r.emit('close');
  common.deepEqual(log, ['write one', 'write full', 'pause', 'resume', 'end', 'destroy']);
  common.equal(results.length, 1);
  common.equal(results[0], failure);

  var r2 = new EventEmitter();
  var w2 = new EventEmitter();
  w2.write = function() { return true; };
  w2.end = function() {};
  var got = [];
  util.pump(r2, w2, function() { got.push(arguments.length ? arguments[0] : 'none'); });
  r2.emit('close');
  r2.emit('close');
  common.deepEqual(got, [undefined]);
})();
