// copyFile, rm, mkdtemp and the promise forms with FileHandle.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var path = require('path');

// copyFile: the bytes (more than one chunk) and the permissions; COPYFILE_EXCL refuses an
// existing destination.
var src = scratch.file('src.bin');
var big = new Buffer(200 * 1024);
for (var i = 0; i < big.length; i++) big[i] = i * 7 & 255;
fs.writeFileSync(src, big);
fs.chmodSync(src, 416 /*=0640*/);
fs.copyFile(src, scratch.file('copy.bin'), common.mustCall(function(err) {
  common.equal(err, null);
  common.ok(fs.readFileSync(scratch.file('copy.bin')).equals(big), 'same bytes');
  common.equal(fs.statSync(scratch.file('copy.bin')).mode & 511, 416);
  fs.copyFile(src, scratch.file('copy.bin'), fs.constants.COPYFILE_EXCL, common.mustCall(
    function(err) { common.equal(err.code, 'EEXIST'); }));
}));
fs.copyFileSync(src, scratch.file('copy-sync.bin'));
common.ok(fs.readFileSync(scratch.file('copy-sync.bin')).equals(big), 'same bytes in sync');
common.throws(function() {
  fs.copyFileSync(src, scratch.file('copy-sync.bin'), fs.constants.COPYFILE_EXCL);
}, /EEXIST/);
fs.copyFile(scratch.file('missing'), scratch.file('x'), common.mustCall(function(err) {
  common.equal(err.code, 'ENOENT');
}));
common.throws(function() { fs.copyFile(src, scratch.file('y')); },
              /"callback" argument must be a function/, TypeError);

// rm: files, trees with recursive, missing paths with force.
function tree(root) {
  fs.mkdirSync(path.join(root, 'x/y'), { recursive: true });
  fs.writeFileSync(path.join(root, 'x/y/f'), '1');
  fs.writeFileSync(path.join(root, 'x/g'), '2');
  fs.symlinkSync('/', path.join(root, 'x/root-link'));
}
tree(scratch.file('t1'));
fs.rm(scratch.file('t1'), { recursive: true }, common.mustCall(function(err) {
  common.equal(err, null);
  common.equal(fs.existsSync(scratch.file('t1')), false);
  common.ok(fs.existsSync('/etc'), 'a link in the tree is removed, not followed');
}));
tree(scratch.file('t2'));
fs.rm(scratch.file('t2'), common.mustCall(function(err) {
  common.equal(err.code, 'ERR_FS_EISDIR');
}));
fs.rm(scratch.file('none'), common.mustCall(function(err) { common.equal(err.code, 'ENOENT'); }));
fs.rm(scratch.file('none'), { force: true }, common.mustCall(function(err) {
  common.equal(err, null);
}));
tree(scratch.file('t3'));
fs.rmSync(scratch.file('t3'), { recursive: true });
common.equal(fs.existsSync(scratch.file('t3')), false);
fs.rmSync(scratch.file('none'), { force: true });
common.throws(function() { fs.rmSync(scratch.file('none')); }, /ENOENT/);

// mkdtemp: prefix and six characters, a new private directory each time.
fs.mkdtemp(scratch.file('tmp-'), common.mustCall(function(err, dir) {
  common.equal(err, null);
  common.ok(/\/tmp-[A-Za-z0-9]{6}$/.test(dir), dir);
  common.equal(fs.statSync(dir).mode & 511, 448);
}));
var one = fs.mkdtempSync(scratch.file('tmp-'));
common.ok(one !== fs.mkdtempSync(scratch.file('tmp-')), 'different names');

// fs.promises: the calls, and a FileHandle.
var p = fs.promises;
common.equal(require('fs/promises'), p);
(async function() {
  var file = scratch.file('promised.txt');
  await p.writeFile(file, 'hello world');
  common.equal(await p.readFile(file, 'utf8'), 'hello world');
  await p.appendFile(file, '!');
  common.equal((await p.stat(file)).size, 12);
  await p.mkdir(scratch.file('pm/deep'), { recursive: true });
  common.deepEqual(await p.readdir(scratch.file('pm')), ['deep']);
  await p.copyFile(file, scratch.file('pm/copy'));
  await p.rename(scratch.file('pm/copy'), scratch.file('pm/moved'));
  common.equal(await p.readFile(scratch.file('pm/moved'), 'utf8'), 'hello world!');

  var handle = await p.open(file, 'r+');
  common.equal(typeof handle.fd, 'number');
  var r = await handle.read(new Buffer(5), 0, 5, 6);
  common.equal(r.bytesRead, 5);
  common.equal(r.buffer.toString(), 'world');
  var w = await handle.write(new Buffer('HELLO'), 0, 5, 0);
  common.equal(w.bytesWritten, 5);
  common.equal((await handle.stat()).size, 12);
  await handle.truncate(5);
  await handle.close();
  common.equal(await p.readFile(file, 'utf8'), 'HELLO');
  var closedError = null;
  try { await handle.read(new Buffer(1), 0, 1, 0); } catch (e) { closedError = e; }
  common.equal(closedError && closedError.code, 'EBADF');

  var missing = null;
  try { await p.readFile(scratch.file('nope')); } catch (e) { missing = e; }
  common.equal(missing && missing.code, 'ENOENT');
  await p.rm(scratch.file('pm'), { recursive: true });
  common.equal(fs.existsSync(scratch.file('pm')), false);
  return 'done';
})().then(common.mustCall(function(v) { common.equal(v, 'done'); }),
          function(err) { process.nextTick(function() { throw err; }); });
