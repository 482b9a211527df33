var common = require('../../common');
var EventEmitter = require('events');

// 'error' without listeners: an Error is thrown as it is, anything else becomes the
// unspecified error.
var e = new EventEmitter();
var boom = new Error('boom');
var thrown = common.throws(function() { e.emit('error', boom); }, 'boom');
common.equal(thrown, boom);
[undefined, 'text', 42, { message: 'not an error' }, null].forEach(function(value) {
  common.throws(function() { e.emit('error', value); },
                'Uncaught, unspecified "error" event.', Error);
});

// With a listener, 'error' is an ordinary event.
var got;
e.on('error', function(er) { got = er; });
common.equal(e.emit('error', 'text'), true);
common.equal(got, 'text');

// A throwing listener stops the emit.
var later = false;
var t = new EventEmitter();
t.on('x', function() { throw new Error('first'); });
t.on('x', function() { later = true; });
common.throws(function() { t.emit('x'); }, 'first');
common.equal(later, false);

// Listener type checks.
['on', 'addListener', 'once', 'removeListener'].forEach(function(method) {
  [undefined, null, 'f', {}, 1].forEach(function(bad) {
    common.throws(function() { e[method]('x', bad); }, 'listener must be a function', TypeError);
  });
});

// Limit checks.
[-1, NaN, '5', null, undefined].forEach(function(bad) {
  common.throws(function() { e.setMaxListeners(bad); }, 'n must be a positive number',
                TypeError);
});
common.equal(e.setMaxListeners(0), e);
common.equal(e.setMaxListeners(Infinity), e);
