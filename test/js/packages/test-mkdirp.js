// mkdirp: nested directories by promise and synchronously, through both of its ways (the one
// that leans on fs.mkdir's recursive option, and its own walk), as its README shows.
var common = require('../../common');
require('./packages');
var mkdirp = require('mkdirp');
var fs = require('fs');
var path = require('path');

var base = path.join(common.tmpDir, 'mkdirp');
fs.rmSync(common.tmpDir, { recursive: true, force: true });
fs.mkdirSync(base, { recursive: true });
process.on('exit', function() { fs.rmSync(common.tmpDir, { recursive: true, force: true }); });

function isDir(p) {
  return fs.statSync(p).isDirectory();
}

(async function() {
  var made = await mkdirp(path.join(base, 'a/b/c'));
  common.equal(made, path.join(base, 'a'));
  common.ok(isDir(path.join(base, 'a/b/c')), 'made');
  common.equal(await mkdirp(path.join(base, 'a/b/c')), undefined, 'nothing new to make');

  common.equal(await mkdirp.native(path.join(base, 'n/o')), path.join(base, 'n'));
  common.equal(await mkdirp.manual(path.join(base, 'm/a/n')), path.join(base, 'm'));
  common.ok(isDir(path.join(base, 'n/o')) && isDir(path.join(base, 'm/a/n')), 'both ways');

  common.equal(mkdirp.sync(path.join(base, 's/y/n/c')), path.join(base, 's'));
  common.equal(mkdirp.nativeSync(path.join(base, 't/u')), path.join(base, 't'));
  common.equal(mkdirp.manualSync(path.join(base, 'v/w')), path.join(base, 'v'));

  await mkdirp(path.join(base, 'moded/x'), { mode: 448 });
  common.equal(fs.statSync(path.join(base, 'moded/x')).mode & 511, 448);

  // A file in the way is an error, by both ways.
  fs.writeFileSync(path.join(base, 'file'), 'x');
  var errors = [];
  for (var make of [mkdirp, mkdirp.native, mkdirp.manual]) {
    try {
      await make(path.join(base, 'file/sub'));
    } catch (err) {
      errors.push(err.code);
    }
  }
  common.deepEqual(errors, ['ENOTDIR', 'ENOTDIR', 'ENOTDIR']);
  return 'done';
})().then(common.mustCall(function(v) { common.equal(v, 'done'); }),
          function(err) { process.nextTick(function() { throw err; }); });
