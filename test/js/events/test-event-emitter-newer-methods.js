// off, listenerCount, prepend forms, eventNames, rawListeners and events.once.
var common = require('../../common');
var EventEmitter = require('events');

var e = new EventEmitter();
var order = [];
function a() { order.push('a'); }
function b() { order.push('b'); }
function c() { order.push('c'); }
e.on('x', a);
e.prependListener('x', b);
e.prependOnceListener('x', c);
e.prependListener('y', a);
common.equal(e.listenerCount('x'), 3);
common.equal(e.listenerCount('none'), 0);
var sym = Symbol('s');
e.on(sym, a);
common.deepEqual(e.eventNames(), ['x', 'y', sym]);
var raw = e.rawListeners('x');
common.equal(raw.length, 3);
common.equal(raw[0].listener, c, 'a once listener shows as its wrapper');
common.deepEqual(e.listeners('x').length, 3);
e.emit('x');
e.emit('x');
common.deepEqual(order, ['c', 'b', 'a', 'b', 'a']);
common.equal(e.off('x', b), e);
common.equal(e.listenerCount('x'), 1);
common.equal(e.getMaxListeners(), EventEmitter.defaultMaxListeners);
common.equal(EventEmitter.defaultMaxListeners, 10);
common.throws(function() { e.prependOnceListener('x', 5); }, 'listener must be a function',
              TypeError);
common.deepEqual(new EventEmitter().eventNames(), []);

// 'newListener' sees a prepended listener too.
var announced = [];
var n = new EventEmitter();
n.on('newListener', function(type, fn) { announced.push(type + ':' + (fn === a)); });
n.prependOnceListener('z', a);
common.deepEqual(announced, ['z:true']);

// events.once: the arguments of the next event; an 'error' first rejects; so does an abort.
var em = new EventEmitter();
EventEmitter.once(em, 'ready').then(common.mustCall(function(args) {
  common.deepEqual(args, [1, 2]);
  common.equal(em.listenerCount('error'), 0, 'listeners removed');
}));
em.emit('ready', 1, 2);
em.emit('ready', 3);

var failing = new EventEmitter();
EventEmitter.once(failing, 'ready').catch(common.mustCall(function(err) {
  common.equal(err.message, 'bad');
  common.equal(failing.listenerCount('ready'), 0);
}));
failing.emit('error', new Error('bad'));

var waiting = new EventEmitter();
var ac = new AbortController();
EventEmitter.once(waiting, 'never', { signal: ac.signal }).catch(common.mustCall(function(err) {
  common.equal(err.name, 'AbortError');
  common.equal(waiting.listenerCount('never'), 0);
}));
ac.abort();
EventEmitter.once(waiting, 'never', { signal: ac.signal }).catch(common.mustCall(function(err) {
  common.equal(err.code, 'ABORT_ERR', 'an aborted signal rejects at once');
}));
EventEmitter.once(waiting, 'error').then(common.mustCall(function(args) {
  common.equal(args[0].message, 'awaited');
}));
waiting.emit('error', new Error('awaited'));
