var common = require('../../common');
var assert = require('assert');
var Console = require('console').Console;

function Sink() { this.text = ''; }
Sink.prototype.write = function(s) { this.text += s; };

var out = new Sink();
var err = new Sink();
var c = new Console(out, err);

// Streams and formatting.
c.log();
c.log('a %d', 1, { b: 2 });
c.info('info');
c.warn('warn %s', 'x');
c.error(new Error('shown'));
common.equal(out.text, '\na 1 { b: 2 }\ninfo\n');
common.equal(err.text, 'warn x\n[Error: shown]\n');

// Methods are bound: they work detached.
out.text = '';
var log = c.log;
[1, 2].forEach(log);
common.equal(out.text, '1 0 [ 1, 2 ]\n2 1 [ 1, 2 ]\n');

// dir: no custom inspection unless asked for; other options pass through.
out.text = '';
var customized = { inspect: function() { return 'CUSTOM'; }, deep: { a: { b: { c: {} } } } };
c.dir(customized);
c.dir(customized, { customInspect: true });
c.dir({ a: { b: { c: { d: 1 } } } }, { depth: 0 });
common.equal(out.text, "{ inspect: [Function: inspect], deep: { a: { b: [Object] } } }\n" +
             'CUSTOM\n{ a: [Object] }\n');

// time/timeEnd.
out.text = '';
c.time('t');
c.timeEnd('t');
c.timeEnd('t');
common.ok(/^t: \d+ms\nt: \d+ms\n$/.test(out.text), out.text);
common.throws(function() { c.timeEnd('never'); }, 'No such label: never');
c._times.zero = 0;
common.throws(function() { c.timeEnd('zero'); }, 'No such label: zero');

// trace: "Trace: <message>" and the stack from the caller on, to stderr.
err.text = '';
(function callerOfTrace() { c.trace('here %d', 5); })();
var lines = err.text.split('\n');
common.equal(lines[0], 'Trace: here 5');
common.ok(/^    at callerOfTrace \(.*test-console\.js:\d+:\d+\)$/.test(lines[1]), err.text);
common.equal(err.text.slice(-1), '\n');
err.text = '';
c.trace();
common.ok(/^Trace\n    at /.test(err.text), err.text);

// assert: silent for truthy values, an AssertionError with the formatted message otherwise.
c.assert(true, 'unused');
var e = common.throws(function() { c.assert(0, 'bad %s', 'thing'); }, 'bad thing');
common.ok(e instanceof assert.AssertionError);
common.equal(e.actual, false);
common.throws(function() { c.assert(false); }, 'false == true');

// Construction.
var single = Console(out);
common.ok(single instanceof Console, 'works without new');
common.equal(single._stderr, out);
out.text = '';
single.error('to stdout');
common.equal(out.text, 'to stdout\n');
[undefined, null, {}, { write: 'no' }].forEach(function(bad) {
  common.throws(function() { new Console(bad); }, 'Console expects a writable stream instance',
                TypeError);
});
['_stdout', '_stderr', '_times'].forEach(function(name) {
  var d = Object.getOwnPropertyDescriptor(c, name);
  common.deepEqual([d.enumerable, d.writable, d.configurable], [false, true, true], name);
});
common.equal(Object.getPrototypeOf(c._times), null);
common.ok(Object.keys(c).indexOf('log') !== -1, 'bound methods are own properties');

// The global console is the module's export, on the process's streams.
common.equal(console, require('console'));
common.equal(console._stdout, process.stdout);
common.equal(console._stderr, process.stderr);
