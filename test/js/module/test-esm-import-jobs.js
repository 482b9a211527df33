// Many import() calls among functions made around them, then full collections: the job that
// finishes each import() once wrote past its own storage into the function after it, which a
// collection then tripped over (a crash, or a hang at exit).
'use strict';
var common = require('../../common');
var path = require('path');
var spawnSync = require('child_process').spawnSync;

if (process.argv[2] === 'child') {
  var target = path.join(common.fixturesDir, 'esm', 'lib', 'math.mjs');
  var kept = [], pending = [];
  for (var i = 0; i < 200; i++) {
    kept.push(function() { return i; });
    pending.push(import(target));
    kept.push(function() { return -i; });
  }
  Promise.all(pending).then(function(modules) {
    gc();
    var numbers = kept.filter(function(f) { return typeof f() === 'number'; }).length;
    console.log(modules.length + ' ' + numbers + ' ' + (modules[0] === modules[199]));
    gc();
  });
} else {
  var child = spawnSync(process.execPath, ['--expose-gc', __filename, 'child']);
  common.equal(child.signal, null, String(child.stderr));
  common.equal(child.status, 0, String(child.stderr));
  common.equal(String(child.stdout), '200 400 true\n');
}
