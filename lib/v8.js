// The engine's heap figures and the engine flags a running program may change.
'use strict';

var binding = process.binding('v8');

exports.getHeapStatistics = function() {
  return binding.getHeapStatistics();
};

exports.setFlagsFromString = function(flags) {
  binding.setFlagsFromString(String(flags));
};
