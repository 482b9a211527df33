var common = require('../../common');
var EventEmitter = require('events');

common.equal(EventEmitter.EventEmitter, EventEmitter);
common.equal(EventEmitter.defaultMaxListeners, 10);
common.equal(EventEmitter.usingDomains, false);

// Registration order, duplicates, receiver, arguments of every arity, return value.
(function() {
  var e = new EventEmitter();
  var calls = [];
  function a() { calls.push(['a', this === e].concat([].slice.call(arguments))); }
  function b() { calls.push(['b'].concat([].slice.call(arguments))); }
  common.equal(e.on('x', a), e);
  e.addListener('x', b);
  e.on('x', a);
  common.equal(e.emit('x'), true);
  common.equal(e.emit('x', 1, 2, 3, 4), true);
  common.equal(e.emit('none', 1), false);
  common.deepEqual(calls, [['a', true], ['b'], ['a', true],
                           ['a', true, 1, 2, 3, 4], ['b', 1, 2, 3, 4], ['a', true, 1, 2, 3, 4]]);

  // A single listener gets each arity too.
  var single = new EventEmitter();
  var got = [];
  single.on('y', function() { got.push([].slice.call(arguments)); });
  single.emit('y');
  single.emit('y', 1);
  single.emit('y', 1, 2);
  single.emit('y', 1, 2, 3);
  common.deepEqual(got, [[], [1], [1, 2], [1, 2, 3]]);
})();

// Removing a listener during an emit does not stop it from running in that emit; adding one
// during an emit does not make it run in that emit.
(function() {
  var e = new EventEmitter();
  var calls = [];
  function first() {
    calls.push('first');
    e.removeListener('x', second);
    e.on('x', third);
  }
  function second() { calls.push('second'); }
  function third() { calls.push('third'); }
  e.on('x', first);
  e.on('x', second);
  e.emit('x');
  common.deepEqual(calls, ['first', 'second']);
  calls = [];
  e.removeListener('x', first);
  e.emit('x');
  common.deepEqual(calls, ['third']);
})();

// A listener that removes itself from a single-listener entry still finishes the emit.
(function() {
  var e = new EventEmitter();
  var n = 0;
  e.on('x', function self() { n++; e.removeListener('x', self); });
  e.emit('x');
  e.emit('x');
  common.equal(n, 1);
  common.deepEqual(e.listeners('x'), []);
})();

// once: runs once even if emitted again from inside; removable by the registered function,
// and 'removeListener' reports that function.
(function() {
  var e = new EventEmitter();
  var n = 0;
  e.once('x', function(v) {
    n++;
    common.equal(v, 7);
    e.emit('x', 8);
  });
  e.emit('x', 7);
  e.emit('x', 9);
  common.equal(n, 1);

  var removed = [];
  function never() { throw new Error('must not run'); }
  e.on('removeListener', function(type, fn) { removed.push([type, fn]); });
  e.once('y', never);
  common.equal(e.listeners('y')[0].listener, never);
  e.removeListener('y', never);
  common.equal(e.emit('y'), false);
  common.deepEqual(removed, [['y', never]]);

  // Found inside an array too, searching from the end.
  function other() {}
  e.on('z', other);
  e.once('z', never);
  e.on('z', other);
  e.removeListener('z', never);
  common.equal(EventEmitter.listenerCount(e, 'z'), 2);
  e.removeListener('z', other);
  common.deepEqual(e.listeners('z'), [other]);
})();

// 'newListener' fires before the listener is added and names the registered function.
(function() {
  var e = new EventEmitter();
  var seen = [];
  function late() { seen.push('late ran'); }
  e.on('newListener', function(type, fn) {
    seen.push([type, fn === late]);
    if (type === 'x') e.emit('x');
  });
  e.on('x', late);
  e.once('x', late);
  common.deepEqual(seen, [['x', true], ['x', true], 'late ran']);
})();

// listeners() is a copy; listenerCount counts without listeners too.
(function() {
  var e = new EventEmitter();
  function f() {}
  common.equal(EventEmitter.listenerCount(e, 'x'), 0);
  e.on('x', f);
  var copy = e.listeners('x');
  copy.push(f);
  common.equal(EventEmitter.listenerCount(e, 'x'), 1);
  e.on('x', f);
  e.listeners('x').pop();
  common.equal(EventEmitter.listenerCount(e, 'x'), 2);
  // Removing an unknown function changes nothing.
  e.removeListener('x', function() {});
  e.removeListener('nothing', f);
  common.equal(EventEmitter.listenerCount(e, 'x'), 2);
})();

// removeAllListeners announces every removal, newest first, 'removeListener' itself last.
(function() {
  var e = new EventEmitter();
  var log = [];
  function a() {}
  function b() {}
  function c() {}
  e.on('x', a);
  e.on('x', b);
  e.on('y', c);
  e.on('removeListener', function(type, fn) { log.push(type + ':' + fn.name); });
  e.on('removeListener', function spy() {});
  common.equal(e.removeAllListeners('x'), e);
  common.deepEqual(log, ['x:b', 'x:a']);
  e.on('x', a);
  log = [];
  e.removeAllListeners();
  // The logger, added first, goes last: it hears the spy's removal but not its own.
  common.deepEqual(log, ['y:c', 'x:a', 'removeListener:spy']);
  common.deepEqual(Object.keys(e._events), []);

  // Without 'removeListener' listeners everything goes silently.
  var q = new EventEmitter();
  q.on('x', a);
  q.on('y', b);
  q.removeAllListeners('x');
  common.deepEqual(Object.keys(q._events), ['y']);
  q.removeAllListeners();
  common.deepEqual(Object.keys(q._events), []);
  common.equal(new EventEmitter().removeAllListeners('x') instanceof EventEmitter, true);
})();

// init keeps an events object the instance already owns, but never shares the prototype's.
(function() {
  function Sub() {
    this._events = { x: f };
    EventEmitter.call(this);
  }
  function f() {}
  Sub.prototype = Object.create(EventEmitter.prototype);
  common.equal(new Sub().listeners('x')[0], f);

  function Shared() { EventEmitter.call(this); }
  Shared.prototype = Object.create(EventEmitter.prototype);
  Shared.prototype._events = { x: f };
  var s = new Shared();
  common.deepEqual(s.listeners('x'), []);
  common.equal(s.domain, null);

  // A limit set before init survives it, 0 included.
  var z = Object.create(EventEmitter.prototype);
  z.setMaxListeners(0);
  EventEmitter.call(z);
  common.equal(z._maxListeners, 0);
})();
