var common = require('../../common');
var path = require('path');
var posix = path.posix;

common.equal(path, posix, 'the posix flavour is the export here');
common.equal(path.win32.sep, '\\');
common.equal(posix.sep, '/');
common.equal(posix.delimiter, ':');

var cwd = process.cwd();

// [function, arguments, result]
var cases = [
  ['resolve', [], cwd],
  ['resolve', [''], cwd],
  ['resolve', ['a/b', '..', 'c'], cwd + '/a/c'],
  ['resolve', ['/foo/bar', './baz'], '/foo/bar/baz'],
  ['resolve', ['/foo/bar', '/tmp/file/'], '/tmp/file'],
  ['resolve', ['/a', 'b', '/c', 'd'], '/c/d'],
  ['resolve', ['/', '..', '..'], '/'],
  ['resolve', ['/a//b/', '', './/c'], '/a/b/c'],
  // A folder and a name: what only looks plain is normalized too.
  ['resolve', ['/a/b', '././c/d'], '/a/b/c/d'],
  ['resolve', ['/a/b', './'], '/a/b'],
  ['resolve', ['/a/b', ''], '/a/b'],
  ['resolve', ['/a/b', '.'], '/a/b'],
  ['resolve', ['/a/b', '..'], '/a'],
  ['resolve', ['/a/b', 'c/../d'], '/a/b/d'],
  ['resolve', ['/a/b', 'c//d/'], '/a/b/c/d'],
  ['resolve', ['/a/b', '.c/...'], '/a/b/.c/...'],
  ['resolve', ['/a/b/', 'c'], '/a/b/c'],
  ['resolve', ['/a/./b', 'c'], '/a/b/c'],
  ['resolve', ['/a/b/..', 'c'], '/a/c'],
  ['resolve', ['/', 'c'], '/c'],
  ['resolve', ['/a', '/c/'], '/c'],
  ['resolve', ['a', '/c'], '/c'],
  ['resolve', ['a', 'c'], cwd + '/a/c'],
  ['normalize', [''], '.'],
  ['normalize', ['.'], '.'],
  ['normalize', ['./'], './'],
  ['normalize', ['/a/b/../../..'], '/'],
  ['normalize', ['a/../..'], '..'],
  ['normalize', ['../a/./b/../../..'], '../..'],
  ['normalize', ['/foo/bar//baz/asdf/quux/..'], '/foo/bar/baz/asdf'],
  ['normalize', ['a//b//'], 'a/b/'],
  ['normalize', ['//a'], '/a'],
  ['isAbsolute', ['/x'], true],
  ['isAbsolute', ['x/'], false],
  ['isAbsolute', [''], false],
  ['join', [], '.'],
  ['join', ['', ''], '.'],
  ['join', ['a', '', 'b/'], 'a/b/'],
  ['join', ['/foo', 'bar', 'baz/asdf', 'quux', '..'], '/foo/bar/baz/asdf'],
  ['join', ['a', '../..', 'b'], '../b'],
  ['join', ['/', '/a'], '/a'],
  ['relative', ['/data/a/b', '/data/c'], '../../c'],
  ['relative', ['/data/a', '/data/a'], ''],
  ['relative', ['/data/a/', '/data/a'], ''],
  ['relative', ['/', '/x/y'], 'x/y'],
  ['relative', ['/x/y', '/'], '../..'],
  ['relative', ['/Data', '/data'], '../data'],
  ['_makeLong', ['/a'], '/a'],
  ['dirname', ['/a'], '/'],
  ['dirname', ['/a/b/'], '/a'],
  ['dirname', ['/a/b/c.txt'], '/a/b'],
  ['dirname', ['name'], '.'],
  ['dirname', ['a/b'], 'a'],
  ['dirname', ['/'], '/'],
  ['dirname', [''], '.'],
  ['basename', ['/x/y.txt'], 'y.txt'],
  ['basename', ['/x/y.txt', '.txt'], 'y'],
  ['basename', ['/x/y.txt', 'y.txt'], ''],
  ['basename', ['/x/y.txt', '.md'], 'y.txt'],
  ['basename', ['/x/y/'], 'y'],
  ['basename', ['/x/y//'], 'y'],
  ['extname', ['.profile'], ''],
  ['extname', ['a.b.c'], '.c'],
  ['extname', ['name.'], '.'],
  ['extname', ['/dir.d/file'], ''],
  ['extname', ['.'], ''],
  ['extname', ['..'], ''],
  ['extname', ['a/..'], ''],
  ['extname', ['file.txt/'], '.txt'],
  ['extname', ['..x'], '.x'],
  ['format', [{ dir: '/home/u', base: 'f.txt', root: '/' }], '/home/u/f.txt'],
  ['format', [{ base: 'f.txt' }], 'f.txt'],
  ['format', [{ dir: 'd' }], 'd/'],
  ['format', [{ root: '/', name: 'ignored' }], '']
];

cases.forEach(function(c, i) {
  common.deepEqual(posix[c[0]].apply(posix, c[1]), c[2], 'case ' + i + ' ' + c[0]);
});

// parse, and format back.
var parsed = [
  ['/home/u/file.txt', { root: '/', dir: '/home/u', base: 'file.txt', ext: '.txt', name: 'file' }],
  ['file', { root: '', dir: '', base: 'file', ext: '', name: 'file' }],
  ['/', { root: '/', dir: '/', base: '', ext: '', name: '' }],
  ['./.bashrc', { root: '', dir: '.', base: '.bashrc', ext: '', name: '.bashrc' }],
  ['a/b.c.d/', { root: '', dir: 'a', base: 'b.c.d', ext: '.d', name: 'b.c' }]
];
parsed.forEach(function(c) {
  common.deepEqual(posix.parse(c[0]), c[1], 'parse ' + c[0]);
});
common.equal(posix.format(posix.parse('/home/u/file.txt')), '/home/u/file.txt');

// dirname, basename and extname agree with parse on every path of up to seven characters made
// of '/', '.', 'a' and 'b' (the odd ones: '//a', 'a//b', '..', '.a.', '/..x/').
var paths = [''];
for (var at = 0; at < paths.length; at++) {
  if (paths[at].length < 7) ['/', '.', 'a', 'b'].forEach(function(c) { paths.push(paths[at] + c); });
}
paths.forEach(function(p) {
  var parts = posix.parse(p);
  common.equal(posix.dirname(p), parts.dir || '.', 'dirname ' + p);
  common.equal(posix.basename(p), parts.base, 'basename ' + p);
  common.equal(posix.extname(p), parts.ext, 'extname ' + p);
  common.equal(posix.basename(p, parts.ext), parts.ext ? parts.name : parts.base, 'basename ' + p + ' without its extension');
});

// Argument checks.
var errors = [
  [function() { posix.resolve('a', 1); }, 'Arguments to path.resolve must be strings'],
  [function() { posix.resolve(null); }, 'Arguments to path.resolve must be strings'],
  [function() { posix.join('a', {}); }, 'Arguments to path.join must be strings'],
  [function() { posix.join(undefined); }, 'Arguments to path.join must be strings'],
  [function() { posix.format('x'); }, "Parameter 'pathObject' must be an object, not string"],
  [function() { posix.format(null); }, "Parameter 'pathObject' must be an object, not object"],
  [function() { posix.format({ root: 5 }); },
   "'pathObject.root' must be a string or undefined, not number"],
  [function() { posix.parse(5); }, "Parameter 'pathString' must be a string, not number"],
  [function() { posix.parse(); }, "Parameter 'pathString' must be a string, not undefined"]
];
errors.forEach(function(c) {
  common.throws(c[0], c[1], TypeError);
});
