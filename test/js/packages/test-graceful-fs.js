// graceful-fs: the usual calls, and what it is for: with the descriptors used up, opens wait
// and retry instead of failing with EMFILE. A child with a low descriptor limit opens more
// files at once than it may hold; plain fs fails there, graceful-fs does not.
var common = require('../../common');
var packages = require('./packages');
var gfs = require('graceful-fs');
var fs = require('fs');
var path = require('path');
var spawn = require('child_process').spawn;

var dir = path.join(common.tmpDir, 'gfs');
fs.rmSync(common.tmpDir, { recursive: true, force: true });
fs.mkdirSync(dir, { recursive: true });
process.on('exit', function() { fs.rmSync(common.tmpDir, { recursive: true, force: true }); });

gfs.writeFile(path.join(dir, 'a.txt'), 'alpha', common.mustCall(function(err) {
  common.equal(err, null);
  gfs.readFile(path.join(dir, 'a.txt'), 'utf8', common.mustCall(function(err, text) {
    common.equal(text, 'alpha');
    gfs.readdir(dir, common.mustCall(function(err, names) {
      common.deepEqual(names, ['a.txt']);
      manyAtOnce();
    }));
  }));
}));

// Opens 120 files at once, holds each a moment, writes and closes it; prints
// "opened N failed M codes".
function child(module) {
  return [
    'var fs = require(' + JSON.stringify(module) + ');',
    'var path = require("path");',
    'var n = 120, left = n, failed = 0, codes = {};',
    'for (var i = 0; i < n; i++) (function(i) {',
    '  fs.open(path.join(' + JSON.stringify(dir) + ', "f" + i), "w", function(err, fd) {',
    '    if (err) { failed++; codes[err.code] = 1; return finish(); }',
    '    setTimeout(function() {',
    '      fs.write(fd, "x" + i, function() { fs.close(fd, finish); });',
    '    }, 5);',
    '  });',
    '})(i);',
    'function finish() {',
    '  if (--left === 0) console.log("opened " + (n - failed) + " failed " + failed + " " +',
    '                               Object.keys(codes).join(","));',
    '}'
  ].join('\n');
}

function run(module, cb) {
  var out = '';
  var proc = spawn('/bin/sh', ['-c', 'ulimit -n 48 && exec "$0" -e "$1"',
                               process.env.KESH_TEST_BINARY || process.execPath, child(module)]);
  proc.stdout.on('data', function(d) { out += d; });
  proc.stderr.on('data', function(d) { out += d; });
  proc.on('close', function(code) { cb(code, out.trim()); });
}

function manyAtOnce() {
  run('fs', common.mustCall(function(code, out) {
    common.equal(code, 0, out);
    common.ok(/^opened \d+ failed [1-9]\d* EMFILE$/.test(out), 'plain fs runs out: ' + out);
    run('graceful-fs', common.mustCall(function(code, out) {
      common.equal(code, 0, out);
      common.equal(out, 'opened 120 failed 0');
      common.equal(fs.readFileSync(path.join(dir, 'f119'), 'utf8'), 'x119');
    }));
  }));
}
