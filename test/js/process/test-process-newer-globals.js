// The globals of newer code: queueMicrotask, performance, AbortController, structuredClone
// and the timers' promise forms.
var common = require('../../common');
var util = require('util');
var timers = require('timers');

// queueMicrotask runs after the current code and before timers; its throw is uncaught.
var order = [];
queueMicrotask(function() { order.push('micro'); });
setTimeout(function() { order.push('timer'); }, 0);
order.push('sync');
setTimeout(common.mustCall(function() {
  common.deepEqual(order, ['sync', 'micro', 'timer']);
}), 5);
common.throws(function() { queueMicrotask(1); }, /"callback" argument/, TypeError);
process.once('uncaughtException', common.mustCall(function(err) {
  common.equal(err.message, 'from a microtask');
}));
queueMicrotask(function() { throw new Error('from a microtask'); });

// performance.
var t0 = performance.now();
common.ok(t0 > 0 && t0 < 60000, 'milliseconds since start: ' + t0);
common.ok(Math.abs(performance.timeOrigin + t0 - Date.now()) < 50, 'the origin is the start');
var spin = Date.now();
while (Date.now() - spin < 3) {}
common.ok(performance.now() - t0 >= 2, 'it advances');

// AbortController and its signal as an event target.
var ac = new AbortController();
var seen = [];
ac.signal.addEventListener('abort', function(ev) { seen.push(ev.type + ':' + ev.target.aborted); });
ac.signal.onabort = function() { seen.push('onabort'); };
common.equal(ac.signal.aborted, false);
ac.abort();
ac.abort();
common.deepEqual(seen, ['onabort', 'abort:true']);
common.equal(ac.signal.reason.name, 'AbortError');
common.throws(function() { ac.signal.throwIfAborted(); }, 'This operation was aborted');
common.equal(AbortSignal.abort('why').reason, 'why');
common.throws(function() { new AbortSignal(); }, 'Illegal constructor', TypeError);
var target = new EventTarget();
var onceCount = 0;
target.addEventListener('ping', function() { onceCount++; }, { once: true });
target.dispatchEvent(new Event('ping'));
target.dispatchEvent(new Event('ping'));
common.equal(onceCount, 1);

// structuredClone: deep, cycles kept, functions refused.
var source = { d: new Date(7), m: new Map([['k', [1]]]), s: new Set([1]), b: new Uint8Array([1, 2]),
               r: /x/g, nested: { list: [1, { two: 2 }] } };
source.self = source;
var copy = structuredClone(source);
common.ok(copy !== source && copy.self === copy, 'a cycle is kept');
common.equal(copy.d.getTime(), 7);
common.ok(copy.d !== source.d, 'a new date');
common.deepEqual(copy.m.get('k'), [1]);
common.ok(copy.s.has(1) && copy.r.flags === 'g', 'sets and flags');
common.ok(copy.b instanceof Uint8Array && copy.b[1] === 2 && copy.b.buffer !== source.b.buffer,
          'a new typed array');
common.ok(util.isDeepStrictEqual(copy.nested, source.nested), 'nested data');
common.throws(function() { structuredClone({ f: function() {} }); }, /could not be cloned/);
common.equal(structuredClone(new TypeError('t')).constructor, TypeError);

// Timers' promise forms, also through promisify and timers/promises.
var begun = Date.now();
timers.promises.setTimeout(20, 'value').then(common.mustCall(function(v) {
  common.equal(v, 'value');
  common.ok(Date.now() - begun >= 19, 'waited');
}));
util.promisify(setImmediate)('now').then(common.mustCall(function(v) { common.equal(v, 'now'); }));
common.equal(require('timers/promises'), timers.promises);
var cancel = new AbortController();
var never = require('timers/promises').setTimeout(100000, 'x', { signal: cancel.signal });
never.catch(common.mustCall(function(err) {
  common.equal(err.name, 'AbortError');
  common.equal(err.code, 'ABORT_ERR');
}));
cancel.abort();
timers.promises.setTimeout(100000, null, { ref: false }).then(common.mustCall(null, 0));
