// Every collection reaches the tracking callback as a pair of records of the same kind, the
// "after" one no earlier than the "before" one; tracking mistakes are errors, not aborts.
'use strict';
var common = require('../../common');
var binding = process.binding('v8');
require('v8').setFlagsFromString('--expose-gc');

common.throws(function() { binding.startGarbageCollectionTracking({}); },
              'callback must be a function', TypeError);
common.throws(function() { binding.stopGarbageCollectionTracking(); },
              'garbage collection tracking is not started', Error);

var seen = { scavenge: 0, 'mark-sweep-compact': 0 };
binding.startGarbageCollectionTracking(function(before, after) {
  common.equal(this, null);
  common.equal(arguments.length, 2);
  common.equal(before.type, after.type);
  common.ok(before.type in seen, before.type);
  common.equal(before.flags, after.flags);
  common.ok(after.timestamp >= before.timestamp);
  common.ok(typeof after.used_heap_size === 'number' && after.heap_size_limit > 0);
  seen[before.type]++;
});
common.throws(function() { binding.startGarbageCollectionTracking(function() {}); },
              'garbage collection tracking is already started', Error);

var garbage;
for (var i = 0; i < 300000; i++) garbage = { i: i, s: 'x' + i };
gc();

setTimeout(function() {
  common.ok(seen.scavenge > 0, 'minor collections ' + seen.scavenge);
  common.ok(seen['mark-sweep-compact'] > 0, 'major collections ' + seen['mark-sweep-compact']);
  binding.stopGarbageCollectionTracking();
  var count = seen.scavenge + seen['mark-sweep-compact'];
  gc();
  setTimeout(function() {
    common.equal(seen.scavenge + seen['mark-sweep-compact'], count, 'calls after the stop');
    // Tracking can start again after a stop.
    binding.startGarbageCollectionTracking(common.mustCall(function() {
      binding.stopGarbageCollectionTracking();
    }));
    gc();
    setTimeout(function() {}, 50);
  }, 50);
}, 50);
