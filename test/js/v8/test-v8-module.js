// Heap statistics follow the heap, and the engine flags that can change at run time do.
'use strict';
var common = require('../../common');
var v8 = require('v8');

var names = ['total_heap_size', 'total_heap_size_executable', 'total_physical_size',
             'used_heap_size', 'heap_size_limit'];

var stats = v8.getHeapStatistics();
common.deepEqual(Object.keys(stats), names);
names.forEach(function(name) {
  common.ok(stats[name] >= 0 && stats[name] === Math.floor(stats[name]), name + ' ' + stats[name]);
});
common.ok(stats.used_heap_size > 0 && stats.used_heap_size <= stats.total_heap_size);
common.ok(stats.heap_size_limit >= stats.total_heap_size);

// Live data shows in the used size.
function makeObjects() {
  var list = [];
  for (var i = 0; i < 200000; i++) list.push({ i: i });
  return list;
}
var holder = { keep: makeObjects() };
common.ok(v8.getHeapStatistics().used_heap_size > stats.used_heap_size + 2000000);

// gc appears once exposed, and releases what is no longer reachable.
common.equal(typeof gc, 'undefined');
v8.setFlagsFromString('--harmony --expose-gc --no-such-flag');
common.equal(typeof gc, 'function');
var full = v8.getHeapStatistics().used_heap_size;
holder.keep = null;
gc();
var after = v8.getHeapStatistics().used_heap_size;
common.ok(after < full - 2000000, full + " then " + after);

v8.setFlagsFromString('--max-old-space-size=3000');
common.equal(v8.getHeapStatistics().heap_size_limit, 3000 * 1024 * 1024);

common.throws(function() { process.binding('v8').setFlagsFromString(7); },
              'flags must be a string', TypeError);
