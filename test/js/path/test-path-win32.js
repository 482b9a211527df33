var common = require('../../common');
var win32 = require('path').win32;

common.equal(win32.delimiter, ';');

// The posix current directory has no device, so it only makes paths absolute.
var cwd = process.cwd().replace(/\//g, '\\');

// [function, arguments, result]
var cases = [
  ['resolve', ['c:/blah\\blah', 'd:/games', 'c:../a'], 'c:\\blah\\a'],
  ['resolve', ['c:/ignore', 'd:\\a/b\\c/d', '\\e.exe'], 'd:\\e.exe'],
  ['resolve', ['c:/ignore', 'c:/some/file'], 'c:\\some\\file'],
  ['resolve', ['d:/ignore', 'd:some/dir//'], 'd:\\ignore\\some\\dir'],
  ['resolve', ['//server/share', '..', 'relative\\'], '\\\\server\\share\\relative'],
  ['resolve', ['\\\\server\\\\share', 'x'], '\\\\server\\share\\x'],
  ['resolve', ['c:/', '//'], 'c:\\'],
  ['resolve', ['c:/', '//dir'], 'c:\\dir'],
  ['resolve', ['c:/', '//server/share'], '\\\\server\\share\\'],
  ['resolve', ['c:/', '///some//dir'], 'c:\\some\\dir'],
  ['resolve', ['C:', 'x'], 'C:\\x'],
  ['resolve', ['.'], cwd],
  ['resolve', ['a\\b'], cwd + '\\a\\b'],
  ['normalize', ['./fixtures///b/../b/c.js'], 'fixtures\\b\\c.js'],
  ['normalize', ['/foo/../../../bar'], '\\bar'],
  ['normalize', ['a//b//../b'], 'a\\b'],
  ['normalize', ['a//b//./c'], 'a\\b\\c'],
  ['normalize', ['a//b//.'], 'a\\b'],
  ['normalize', ['//server/share/dir/file.ext'], '\\\\server\\share\\dir\\file.ext'],
  ['normalize', ['c:a/../..'], 'c:..'],
  ['normalize', ['c:/x/'], 'c:\\x\\'],
  ['normalize', ['x/'], 'x\\'],
  ['normalize', [''], '.'],
  ['normalize', ['c:'], 'c:.'],
  ['isAbsolute', ['//server/file'], true],
  ['isAbsolute', ['\\\\server\\file'], true],
  ['isAbsolute', ['C:/Users/'], true],
  ['isAbsolute', ['C:\\Users\\'], true],
  ['isAbsolute', ['C:cwd/another'], false],
  ['isAbsolute', ['directory/directory'], false],
  ['isAbsolute', ['/x'], true],
  ['join', ['a', '', 'b/'], 'a\\b\\'],
  ['join', ['//foo', 'bar'], '\\\\foo\\bar\\'],
  ['join', ['\\/foo', 'bar'], '\\\\foo\\bar\\'],
  ['join', ['//server', 'share'], '\\\\server\\share\\'],
  ['join', ['///server', 'share'], '\\server\\share'],
  ['join', ['', '//x', 'y'], '\\\\x\\y\\'],
  ['join', [], '.'],
  ['join', ['c:', 'file'], 'c:\\file'],
  ['relative', ['c:/blah\\blah', 'd:/games'], 'd:\\games'],
  ['relative', ['c:/aaaa/bbbb', 'c:/aaaa'], '..'],
  ['relative', ['c:/aaaa/bbbb', 'c:/cccc'], '..\\..\\cccc'],
  ['relative', ['c:/aaaa/bbbb', 'c:/aaaa/bbbb'], ''],
  ['relative', ['c:/aaaa/', 'c:/aaaa/cccc'], 'cccc'],
  ['relative', ['C:/Foo/Bar', 'c:/foo/bar/Baz'], 'Baz'],
  ['relative', ['c:/', 'c:\\aaaa\\bbbb'], 'aaaa\\bbbb'],
  ['_makeLong', ['c:/x'], '\\\\?\\c:\\x'],
  ['_makeLong', ['\\\\server\\share\\f'], '\\\\?\\UNC\\server\\share\\f'],
  ['_makeLong', ['\\\\?\\c:\\x'], '\\\\?\\c:\\x'],
  ['_makeLong', ['relative'], 'relative'],
  ['_makeLong', [''], ''],
  ['_makeLong', [5], 5],
  ['dirname', ['c:\\'], 'c:\\'],
  ['dirname', ['c:\\foo'], 'c:\\'],
  ['dirname', ['c:\\foo\\bar\\'], 'c:\\foo'],
  ['dirname', ['c:'], 'c:'],
  ['dirname', ['c:foo'], 'c:'],
  ['dirname', ['\\\\unc\\share\\foo\\bar'], '\\\\unc\\share\\foo'],
  ['dirname', ['\\\\unc\\share\\foo'], '\\\\unc\\share\\'],
  ['dirname', ['/a/b'], '/a'],
  ['dirname', ['file'], '.'],
  ['basename', ['\\dir\\basename.ext'], 'basename.ext'],
  ['basename', ['\\basename.ext'], 'basename.ext'],
  ['basename', ['basename.ext\\\\'], 'basename.ext'],
  ['basename', ['c:foo'], 'foo'],
  ['basename', ['c:\\dir\\x.ext', '.ext'], 'x'],
  ['basename', ['/a/b'], 'b'],
  ['extname', ['.\\'], ''],
  ['extname', ['file.ext\\'], '.ext'],
  ['extname', ['c:\\dir.d\\file'], ''],
  ['extname', ['a/b.c'], '.c'],
  ['format', [{ dir: 'c:\\path\\dir', base: 'index.html' }], 'c:\\path\\dir\\index.html'],
  ['format', [{ dir: 'c:\\', base: 'x' }], 'c:\\x'],
  ['format', [{ dir: '', base: 'x' }], 'x'],
  ['format', [{ root: 'c:\\' }], '']
];

cases.forEach(function(c, i) {
  common.deepEqual(win32[c[0]].apply(win32, c[1]), c[2], 'case ' + i + ' ' + c[0]);
});

// The per-drive current directory of the environment, when it is on that drive. This
// system's environment cannot hold such names, so a stand-in plays it.
var env = process.env;
process.env = { '=D:': 'd:\\cur\\dir', '=E:': 'c:\\elsewhere' };
try {
  common.equal(win32.resolve('D:x'), 'D:\\cur\\dir\\x');
  common.equal(win32.resolve('E:x'), 'E:\\x');
  common.equal(win32.resolve('F:x'), 'F:\\x');
} finally {
  process.env = env;
}

var parsed = [
  ['c:\\dir\\file.ext', { root: 'c:\\', dir: 'c:\\dir', base: 'file.ext', ext: '.ext', name: 'file' }],
  ['\\\\server\\share\\a.b', { root: '\\\\server\\share\\', dir: '\\\\server\\share\\',
                             base: 'a.b', ext: '.b', name: 'a' }],
  ['c:file', { root: 'c:', dir: 'c:', base: 'file', ext: '', name: 'file' }],
  ['dir/x.y', { root: '', dir: 'dir', base: 'x.y', ext: '.y', name: 'x' }]
];
parsed.forEach(function(c) {
  common.deepEqual(win32.parse(c[0]), c[1], 'parse ' + c[0]);
});

common.throws(function() { win32.resolve('c:', null); },
              'Arguments to path.resolve must be strings', TypeError);
common.throws(function() { win32.join('a', 1); }, 'Arguments to path.join must be strings',
              TypeError);
common.throws(function() { win32.format(1); }, "Parameter 'pathObject' must be an object, not number",
              TypeError);
common.throws(function() { win32.parse({}); }, "Parameter 'pathString' must be a string, not object",
              TypeError);
