// The runtime users get answers only its own bindings: the ones the runtime's tests use live in a
// test runtime of their own.
'use strict';
var common = require('../../common');

['test_wrap', 'test_stream_wrap'].forEach(function(name) {
  common.throws(function() { process.binding(name); }, 'No such module: ' + name, Error);
});
common.equal(typeof process.binding('fs').open, 'function');
