// Spawns per second of /bin/true, one after the other: `spawn COUNT` through the asynchronous
// ChildProcess, `spawnSync COUNT` through the synchronous runner.
'use strict';
var cp = require('child_process');

var mode = process.argv[2];
var count = +process.argv[3];

function report(start) {
  var t = process.hrtime(start);
  console.log((count / (t[0] + t[1] / 1e9)).toFixed(0) + ' spawns/s');
}

var start = process.hrtime();
if (mode === 'spawnSync') {
  for (var i = 0; i < count; i++) {
    if (cp.spawnSync('/bin/true', { stdio: 'ignore' }).status !== 0) throw new Error('failed');
  }
  report(start);
} else {
  var left = count;
  (function next() {
    cp.spawn('/bin/true', { stdio: 'ignore' }).on('exit', function(code) {
      if (code !== 0) throw new Error('failed');
      if (--left > 0) next();
      else report(start);
    });
  })();
}
