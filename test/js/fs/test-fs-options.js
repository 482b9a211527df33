// The options-object forms: each used to be ignored or to lose its callback.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var path = require('path');

var deep = scratch.file('a/b/c');

// mkdir recursive: parents made, the first one made reported; existing ones are fine.
fs.mkdir(deep, { recursive: true, mode: 448 }, common.mustCall(function(err, first) {
  common.equal(err, null);
  common.equal(first, scratch.file('a'));
  common.equal(fs.statSync(deep).mode & 511, 448);
  fs.mkdir(deep, { recursive: true }, common.mustCall(function(err, again) {
    common.equal(err, null);
    common.equal(again, undefined);
    afterMkdir();
  }));
}));
common.equal(fs.mkdirSync(scratch.file('s/t'), { recursive: true }), scratch.file('s'));
common.equal(fs.mkdirSync(scratch.file('s/t'), { recursive: true }), undefined);
fs.writeFileSync(scratch.file('plain'), 'x');
common.throws(function() { fs.mkdirSync(scratch.file('plain'), { recursive: true }); },
              /EEXIST/);
common.throws(function() { fs.mkdirSync(scratch.file('plain/sub'), { recursive: true }); },
              /ENOTDIR/);
fs.mkdir(scratch.file('plain/sub'), { recursive: true }, common.mustCall(function(err) {
  common.equal(err.code, 'ENOTDIR');
}));

function afterMkdir() {
  fs.writeFileSync(path.join(deep, 'f.txt'), 'file');
  fs.symlinkSync('f.txt', path.join(deep, 'link'));

  // stat with options, and with its callback second as before.
  fs.stat(deep, {}, common.mustCall(function(err, stats) {
    common.equal(err, null);
    common.ok(stats.isDirectory());
  }));
  fs.lstat(path.join(deep, 'link'), { bigint: false }, common.mustCall(function(err, stats) {
    common.ok(stats.isSymbolicLink());
  }));
  fs.stat(deep, common.mustCall(function(err, stats) { common.ok(stats.isDirectory()); }));
  common.throws(function() { fs.stat(deep, {}, 'not a function'); },
                /"callback" argument must be a function/, TypeError);
  common.throws(function() { fs.stat(deep, { bigint: true }, function() {}); },
                /BigInts are not supported/, TypeError);
  var stats = fs.statSync(path.join(deep, 'f.txt'), {});
  common.equal(stats.mtimeMs, stats.mtime.getTime());

  // readdir with file types, encodings, and an options string.
  fs.readdir(deep, { withFileTypes: true }, common.mustCall(function(err, entries) {
    common.equal(err, null);
    var kinds = entries.map(function(e) {
      return e.name + ':' + (e.isFile() ? 'file' : e.isSymbolicLink() ? 'link' : '?');
    }).sort();
    common.deepEqual(kinds, ['f.txt:file', 'link:link']);
    common.ok(entries[0] instanceof fs.Dirent);
  }));
  var sync = fs.readdirSync(scratch.file('a'), { withFileTypes: true });
  common.equal(sync.length, 1);
  common.ok(sync[0].isDirectory() && sync[0].name === 'b', 'a Dirent for b');
  fs.readdir(deep, 'buffer', common.mustCall(function(err, names) {
    common.ok(Buffer.isBuffer(names[0]), 'names as buffers');
  }));
  common.deepEqual(fs.readdirSync(deep, { encoding: 'utf8' }).sort(), ['f.txt', 'link']);
  common.throws(function() { fs.readdirSync(deep, 5); }, /"options" argument/, TypeError);

  // readlink and realpath take options where older code gives a cache.
  fs.readlink(path.join(deep, 'link'), { encoding: 'utf8' }, common.mustCall(function(e, t) {
    common.equal(t, 'f.txt');
  }));
  var options = { encoding: 'utf8' };
  fs.realpath(path.join(deep, 'link'), options, common.mustCall(function(err, real) {
    common.equal(real, fs.realpathSync(path.join(deep, 'f.txt')));
    common.deepEqual(Object.keys(options), ['encoding'], 'the options are no cache');
  }));

  // open without flags; write and read with the newer optional arguments.
  fs.open(path.join(deep, 'f.txt'), common.mustCall(function(err, fd) {
    common.equal(err, null);
    fs.read(fd, { buffer: new Buffer(10), position: 1 }, common.mustCall(function(err, n, b) {
      common.equal(b.toString('utf8', 0, n), 'ile');
      fs.closeSync(fd);
    }));
  }));
  var wfd = fs.openSync(scratch.file('w.txt'), 'w');
  fs.write(wfd, new Buffer('whole'), common.mustCall(function(err, written) {
    common.equal(written, 5);
    fs.write(wfd, new Buffer('--tail'), 2, common.mustCall(function(err, n) {
      common.equal(n, 4);
      common.equal(fs.writeSync(wfd, new Buffer('!')), 1);
      fs.closeSync(wfd);
      common.equal(fs.readFileSync(scratch.file('w.txt'), 'utf8'), 'wholetail!');
    }));
  }));

  // rmdir with recursive removes the tree.
  fs.rmdir(scratch.file('s'), { recursive: true }, common.mustCall(function(err) {
    common.equal(err, null);
    common.equal(fs.existsSync(scratch.file('s')), false);
  }));
}

// File streams take the encoding as a string in place of the options.
var streamed = scratch.file('streamed.txt');
var out = fs.createWriteStream(streamed, 'latin1');
out.end('\u00e9t\u00e9', common.mustCall(function() {
  common.equal(fs.readFileSync(streamed).toString('hex'), 'e974e9');
  var text = '';
  fs.createReadStream(streamed, 'latin1')
    .on('data', function(d) { text += d; })
    .on('end', common.mustCall(function() { common.equal(text, '\u00e9t\u00e9'); }));
}));

// statSync with throwIfNoEntry false: undefined for a missing file, other errors still thrown.
common.equal(fs.statSync(scratch.file('absent'), { throwIfNoEntry: false }), undefined);
common.equal(fs.lstatSync(scratch.file('absent'), { throwIfNoEntry: false }), undefined);
common.ok(fs.statSync(scratch.dir, { throwIfNoEntry: false }).isDirectory(), 'present');
common.throws(function() { fs.statSync(scratch.file('absent')); }, /ENOENT/);
common.throws(function() { fs.statSync(scratch.file('plain/x'), { throwIfNoEntry: false }); },
              /ENOTDIR/);
