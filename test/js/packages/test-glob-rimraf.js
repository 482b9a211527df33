// glob and rimraf over a tree of files and links, through the fs calls they use (stat,
// lstat, readdir, realpath, rmdir, unlink), as their READMEs show.
var common = require('../../common');
require('./packages');
var glob = require('glob');
var rimraf = require('rimraf');
var fs = require('fs');
var path = require('path');

var root = path.join(common.tmpDir, 'tree');
fs.rmSync(common.tmpDir, { recursive: true, force: true });
['src/lib', 'src/bin', 'docs', '.hidden'].forEach(function(d) {
  fs.mkdirSync(path.join(root, d), { recursive: true });
});
['src/a.js', 'src/lib/b.js', 'src/lib/c.txt', 'src/bin/d.js', 'docs/e.md', '.hidden/f.js',
 'top.js'].forEach(function(f) {
  fs.writeFileSync(path.join(root, f), f);
});
fs.symlinkSync('lib', path.join(root, 'src/linked'));
process.on('exit', function() { fs.rmSync(common.tmpDir, { recursive: true, force: true }); });

glob('**/*.js', { cwd: root }, common.mustCall(function(err, files) {
  common.equal(err, null);
  common.deepEqual(files.sort(), ['src/a.js', 'src/bin/d.js', 'src/lib/b.js', 'src/linked/b.js',
                                  'top.js']);
  common.deepEqual(glob.sync('src/{lib,bin}/*.@(js|txt)', { cwd: root }).sort(),
                   ['src/bin/d.js', 'src/lib/b.js', 'src/lib/c.txt']);
  common.deepEqual(glob.sync('**/*.js', { cwd: root, dot: true, follow: false,
                                          ignore: 'src/**' }).sort(),
                   ['.hidden/f.js', 'top.js']);
  common.deepEqual(glob.sync('*/', { cwd: root, mark: true }).sort(), ['docs/', 'src/']);
  common.deepEqual(glob.sync('src/linked', { cwd: root, realpath: true }),
                   [fs.realpathSync(path.join(root, 'src/lib'))]);

  rimraf(path.join(root, 'src'), common.mustCall(function(err) {
    common.equal(err, null);
    common.equal(fs.existsSync(path.join(root, 'src')), false);
    common.ok(fs.existsSync(path.join(root, 'docs/e.md')), 'the rest is left');
    rimraf.sync(path.join(root, '*'), { glob: { dot: true } });
    common.deepEqual(fs.readdirSync(root), []);
  }));
}));
