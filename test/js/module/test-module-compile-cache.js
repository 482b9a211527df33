// The compiled code of large module files is kept on disk between runs: a later run decodes it
// and behaves exactly as one that compiled (results, function text, error places); a changed
// file is compiled again; a damaged entry is ignored and rewritten; a folder that cannot be
// written is left alone; processes filling the cache at once all run correctly.
'use strict';
var common = require('../../common');
var fs = require('fs');
var path = require('path');
var spawnSync = require('child_process').spawnSync;
var spawn = require('child_process').spawn;

var dir = path.join(common.tmpDir, 'compile-cache');
var cache = path.join(dir, 'cache');
fs.mkdirSync(common.tmpDir);
fs.mkdirSync(dir);
var big = path.join(dir, 'big.js');

// Large enough to be kept (small modules compile faster than an entry decodes).
function writeModule(value) {
  var lines = ['exports.value = ' + JSON.stringify(value) + ';',
               'exports.fail = function() { throw new Error("from the module"); };'];
  for (var i = 0; i < 600; i++)
    lines.push('exports.f' + i + ' = function(a) { return a * ' + i + ' + ' + JSON.stringify(value) + '.length; };');
  fs.writeFileSync(big, lines.join('\n') + '\n');
}

var probe = 'var m = require(' + JSON.stringify(big) + ');' +
            'var line; try { m.fail(); } catch (e) { line = /big\\.js:(\\d+)/.exec(e.stack)[1]; }' +
            'console.log(JSON.stringify([m.value, m.f7(3), String(m.f2).length, line]));';

function run(env) {
  var r = spawnSync(process.execPath, ['-e', probe],
                    { env: Object.assign({}, process.env, { KESH_COMPILE_CACHE: cache }, env) });
  common.equal(r.status, 0, String(r.stderr));
  return String(r.stdout).trim();
}

function entries() {
  return fs.readdirSync(cache).filter(function(name) { return !/\.tmp/.test(name); });
}

writeModule('one');
var expected = JSON.stringify(['one', 21 + 3, 'function(a) { return a * 2 + "one".length; }'.length, '2']);
common.equal(run(), expected, 'first run, compiled');
common.equal(entries().length, 1, 'an entry was written');
var entry = path.join(cache, entries()[0]);
var written = fs.statSync(entry).mtime.getTime();
common.equal(run(), expected, 'second run, decoded');
common.equal(fs.statSync(entry).mtime.getTime(), written, 'a good entry is not written again');

// A changed file is compiled anew, under an entry of its own.
writeModule('two');
common.equal(run(), JSON.stringify(['two', 24, 'function(a) { return a * 2 + "two".length; }'.length, '2']));
common.equal(entries().length, 2);

// Damaged entries: cut short, bytes flipped past the header, emptied. Each is ignored and the
// run is as the first; the entry is written again.
writeModule('one');
var good = fs.readFileSync(entry);
[good.slice(0, good.length >> 1),
 Buffer.concat([good.slice(0, 200), new Buffer(good.length - 200).fill(0x5a)]),
 new Buffer(0)].forEach(function(damaged, i) {
  fs.writeFileSync(entry, damaged);
  common.equal(run(), expected, 'damaged entry ' + i);
  common.equal(fs.readFileSync(entry).length, good.length, 'damaged entry ' + i + ' rewritten');
});

// A cache folder that cannot be made or written: the program runs and nothing is written.
var unwritable = path.join(dir, 'unwritable');
fs.mkdirSync(unwritable, 448);
fs.chmodSync(unwritable, 320);  // r-x for the owner
if (process.getuid() !== 0) {
  var r = spawnSync(process.execPath, ['-e', probe],
                    { env: Object.assign({}, process.env, { KESH_COMPILE_CACHE: path.join(unwritable, 'c') }) });
  common.equal(String(r.stdout).trim(), expected);
}
var none = spawnSync(process.execPath, ['-e', probe],
                     { env: Object.assign({}, process.env, { KESH_COMPILE_CACHE: '/proc/no-cache-here' }) });
common.equal(String(none.stdout).trim(), expected, 'a folder that cannot be made');
var off = spawnSync(process.execPath, ['-e', probe],
                    { env: Object.assign({}, process.env, { KESH_COMPILE_CACHE: '' }) });
common.equal(String(off.stdout).trim(), expected, 'cache turned off');

// Processes filling an empty cache at once all run correctly and leave one sound entry.
var together = path.join(dir, 'together');
var pending = 6, outputs = [];
for (var i = 0; i < 6; i++) {
  var child = spawn(process.execPath, ['-e', probe],
                    { env: Object.assign({}, process.env, { KESH_COMPILE_CACHE: together }) });
  child.stdout.on('data', function(d) { outputs.push(String(d).trim()); });
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0);
    if (--pending) return;
    outputs.forEach(function(o) { common.equal(o, expected); });
    var names = fs.readdirSync(together);
    common.equal(names.length, 1, 'one entry, no temporary files left: ' + names);
    common.equal(run({ KESH_COMPILE_CACHE: together }), expected);
  }));
}
