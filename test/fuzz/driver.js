// Runs a script fuzz target: fuzz(fn) hands this script's arguments (libFuzzer's options and
// corpus folders) to libFuzzer, which calls fn(buffer) with every input. A target states what
// must hold by throwing when it does not.
'use strict';

module.exports = function fuzz(fn) {
  process.binding('fuzz').run(fn, [process.execPath].concat(process.argv.slice(2)));
};

module.exports.check = function(ok, what) {
  if (!ok) throw new Error('does not hold: ' + what);
};
