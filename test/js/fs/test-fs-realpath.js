// realpath through chains of links, relative and absolute, with a cache, and into a loop.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var path = require('path');

var root = fs.realpathSync(scratch.dir);
var real = path.join(root, 'real');
fs.mkdirSync(real);
fs.writeFileSync(path.join(real, 'file'), 'x');
// c -> b -> a -> real, with relative and absolute targets and a link inside the path.
fs.symlinkSync('real', path.join(root, 'a'));
fs.symlinkSync(path.join(root, 'a'), path.join(root, 'b'));
fs.mkdirSync(path.join(root, 'sub'));
fs.symlinkSync('../b', path.join(root, 'sub', 'c'));
fs.symlinkSync('file', path.join(real, 'alias'));
// a loop
fs.symlinkSync('loop2', path.join(root, 'loop1'));
fs.symlinkSync('loop1', path.join(root, 'loop2'));

var cases = [
  [path.join(root, 'sub/c/file'), path.join(real, 'file')],
  [path.join(root, 'sub/c/alias'), path.join(real, 'file')],
  [path.join(root, 'b'), real],
  [path.join(root, 'sub/../a/./file'), path.join(real, 'file')],
  [real, real],
  ['/', '/'],
];
cases.forEach(function(c) {
  common.equal(fs.realpathSync(c[0]), c[1], c[0]);
  fs.realpath(c[0], common.mustCall(function(err, resolved) {
    common.equal(err, null);
    common.equal(resolved, c[1], c[0]);
  }));
});

// Relative paths start at the current directory.
process.chdir(root);
common.equal(fs.realpathSync('sub/c'), real);

// The cache is filled with every component, and answers later calls without the disk.
var cache = {};
common.equal(fs.realpathSync(path.join(root, 'sub/c/file'), cache), path.join(real, 'file'));
common.equal(cache[path.join(root, 'sub/c')], path.join(root, 'b'));
common.equal(cache[path.join(root, 'b')], path.join(root, 'a'));
common.equal(cache[root], root);
var fake = { '/no/such/path': '/resolved' };
common.equal(fs.realpathSync('/no/such/path', fake), '/resolved');
var sync = true;
fs.realpath('/no/such/path', fake, common.mustCall(function(err, resolved) {
  common.equal(resolved, '/resolved');
  common.ok(!sync, 'a cache hit is still delivered later');
}));
sync = false;
var asyncCache = {};
fs.realpath(path.join(root, 'sub/c/file'), asyncCache, common.mustCall(function(err, resolved) {
  common.equal(resolved, path.join(real, 'file'));
  common.equal(asyncCache[path.join(root, 'sub/c')], path.join(root, 'b'));
  common.equal(asyncCache[path.join(root, 'sub/c/file')], path.join(real, 'file'));
}));

// A loop fails with the loop error of stat; a missing component with ENOENT.
var e = common.throws(function() { fs.realpathSync(path.join(root, 'loop1/x')); }, /^ELOOP, /);
common.equal(e.syscall, 'stat');
fs.realpath(path.join(root, 'loop1'), common.mustCall(function(err) {
  common.equal(err.code, 'ELOOP');
}));
common.throws(function() { fs.realpathSync(path.join(root, 'sub/none')); }, /^ENOENT, /);
fs.realpath(path.join(root, 'sub/none'), common.mustCall(function(err) {
  common.equal(err.code, 'ENOENT');
}));
