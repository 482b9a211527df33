// A NUL inside a program name, argument, working directory or environment entry would cut the
// string short where the system reads it: every way of starting a child refuses it with a
// TypeError that names the option, before anything runs.
'use strict';
var common = require('../../common');
var cp = require('child_process');
var fs = require('fs');
var path = require('path');

try { fs.mkdirSync(common.tmpDir); } catch (e) {}
process.on('exit', function() {
  try { fs.unlinkSync(marker); } catch (e) {}
  fs.unlinkSync(childModule);
  fs.rmdirSync(common.tmpDir);
});
// Made by every child below that runs at all.
var marker = path.join(common.tmpDir, 'ran');
var script = 'touch ' + marker;
var childModule = path.join(common.tmpDir, 'touch.js');
fs.writeFileSync(childModule, 'require("fs").writeFileSync(' + JSON.stringify(marker) + ', "");');

// [file, args, options, message]
var cases = [
  ['sh\0x', ['-c', script], {}, 'file must be a string without null bytes'],
  ['sh', ['-c', script, 'a\0b'], {}, 'args[2] must be a string without null bytes'],
  ['sh', ['-c', script], { cwd: '/\0tmp' }, 'options.cwd must be a string without null bytes'],
  ['sh', ['-c', script], { env: { PATH: process.env.PATH, X: 'a\0b' } },
   'options.env.X must be a string without null bytes'],
  ['sh', ['-c', script], { env: { PATH: process.env.PATH, 'X\0Y': 'v' } },
   'every name in options.env must be a string without null bytes'],
];

var forms = {
  spawn: function(file, args, options) { cp.spawn(file, args, options); },
  spawnSync: function(file, args, options) { cp.spawnSync(file, args, options); },
  execFile: function(file, args, options) { cp.execFile(file, args, options, common.fail); },
  execFileSync: function(file, args, options) { cp.execFileSync(file, args, options); },
};

Object.keys(forms).forEach(function(name) {
  cases.forEach(function(c) {
    common.throws(function() { forms[name](c[0], c[1], c[2]); }, c[3], TypeError);
  });
});

// The forms that take a command line or a childModule.
var env = { env: { X: 'a\0b' } };
var others = [
  [function() { cp.exec(script + ' #\0', common.fail); }, 'command'],
  [function() { cp.execSync(script + ' #\0'); }, 'command'],
  [function() { cp.exec(script, { cwd: '/\0tmp' }, common.fail); }, 'options.cwd'],
  [function() { cp.execSync(script, env); }, 'options.env.X'],
  [function() { cp.fork('x\0.js'); }, 'modulePath'],
  [function() { cp.fork(childModule, ['a\0b']); }, 'args[1]'],
  [function() { cp.fork(childModule, [], env); }, 'options.env.X'],
];
others.forEach(function(c) {
  common.throws(c[0], c[1] + ' must be a string without null bytes', TypeError);
});

// Nothing ran; without the NUL the same child runs.
setTimeout(common.mustCall(function() {
  common.equal(fs.existsSync(marker), false, 'a child ran');
  cp.spawnSync('sh', ['-c', script]);
  common.equal(fs.existsSync(marker), true);
}), 200);
