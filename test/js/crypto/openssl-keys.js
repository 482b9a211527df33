// Keys and other inputs made with the openssl command-line tool for the crypto tests, in a
// scratch folder removed at exit.
var common = require('../../common');
var fs = require('fs');
var path = require('path');
var spawnSync = require('child_process').spawnSync;

var dir = common.tmpDir;
try { fs.mkdirSync(dir); } catch (e) {}
process.on('exit', function() {
  fs.readdirSync(dir).forEach(function(f) { fs.unlinkSync(path.join(dir, f)); });
  fs.rmdirSync(dir);
});

exports.file = function(name) { return path.join(dir, name); };

// Runs openssl with `args` (file names in them are scratch files) and returns its output.
exports.openssl = function(args, input) {
  var r = spawnSync('openssl', args, { input: input || '', cwd: dir });
  if (r.status !== 0) throw new Error('openssl ' + args.join(' ') + ': ' + r.stderr);
  return r.stdout;
};

exports.read = function(name) { return fs.readFileSync(path.join(dir, name)); };

// The hex value of a "name:" block of `openssl pkey -text` output.
exports.textField = function(text, name) {
  var m = new RegExp('^' + name + ':\\s*\\n((?:\\s+[0-9a-f:]+\\n)+)', 'm').exec(text);
  if (!m) throw new Error('no ' + name + ' in ' + text);
  return m[1].replace(/[\s:]/g, '');
};
