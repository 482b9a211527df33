// Resolution of require requests: files, extensions, folders with package.json and index
// files, kesh_modules up the directory tree, symbolic links, built-in names.
var common = require('../../common');
var path = require('path');
var Module = require('module');
var tree = require('./tree');

var root = tree.build('resolve', {
  'app/entry.js': 'module.exports = require;',
  'app/path.js': 'module.exports = "local path";',
  'app/plain': 'module.exports = "plain";',
  'app/withext.js': '',
  'app/data.json': '{"v": 1}',
  'app/dir/index.js': '',
  'app/pkg/package.json': '{"main": "lib/start"}',
  'app/pkg/lib/start.js': '',
  'app/pkgdirmain/package.json': '{"main": "sub"}',
  'app/pkgdirmain/sub/index.js': '',
  'app/pkgmissing/package.json': '{"main": "nothere.js"}',
  'app/pkgmissing/index.js': '',
  'app/pkgnomain/package.json': '{"name": "no main"}',
  'app/pkgnomain/index.json': '{}',
  'app/pkgbad/package.json': '{ not json',
  'app/pkgnumber/package.json': '{"main": 5}',
  'app/pkgnumber/index.js': '',
  'app/y': '',
  'app/y.js': '',
  'app/x.js': '',
  'app/x/index.js': '',
  'app/kesh_modules/dep/index.js': '',
  'app/kesh_modules/dep/kesh_modules/inner.js': '',
  'app/kesh_modules/shadowed.js': 'module.exports = "app";',
  'app/sub/deep/req.js': 'module.exports = require;',
  'app/sub/kesh_modules/shadowed.js': 'module.exports = "sub";',
  'real/target.js': 'module.exports = {};',
  'app/link.js': { link: '../real/target.js' },
  'app/linkdir': { link: '../real' },
  'linked/req.js': 'module.exports = require;',
  'linked/kesh_modules': { link: '../real/mods' },
  'real/mods/via-link.js': '',
  // Folder names that JSON text spells with escapes.
  'odd/quote"d/req.js': 'module.exports = require;',
  'odd/quote"d/x.js': '',
  'odd/back\\slash/req.js': 'module.exports = require;',
  'odd/back\\slash/x.js': '',
  'odd/new\nline/req.js': 'module.exports = require;',
  'odd/new\nline/x.js': '',
  'odd/\u00e9t\u00e9/req.js': 'module.exports = require;',
  'odd/\u00e9t\u00e9/x.js': ''
});
function at(rel) {
  return path.join(root, rel);
}

var appRequire = require(at('app/entry.js'));
var deepRequire = require(at('app/sub/deep/req.js'));
var linkedRequire = require(at('linked/req.js'));

[
  // [require function, request, expected file (relative to the tree) or built-in name]
  [appRequire, 'path', 'path', 'a built-in name wins over a file next to the caller'],
  [appRequire, './path', 'app/path.js'],
  [appRequire, './plain', 'app/plain', 'a file without extension'],
  [appRequire, './withext', 'app/withext.js'],
  [appRequire, './data', 'app/data.json'],
  [appRequire, './dir', 'app/dir/index.js'],
  [appRequire, './pkg', 'app/pkg/lib/start.js', 'package main with an extension added'],
  [appRequire, './pkgdirmain', 'app/pkgdirmain/sub/index.js', 'package main naming a folder'],
  [appRequire, './pkgmissing', 'app/pkgmissing/index.js', 'missing main falls back to index'],
  [appRequire, './pkgnomain', 'app/pkgnomain/index.json'],
  [appRequire, './pkgnumber', 'app/pkgnumber/index.js', 'a main that is no string is ignored'],
  [appRequire, './y', 'app/y', 'the plain file before y.js'],
  [appRequire, './x', 'app/x.js', 'x.js before the folder x'],
  [appRequire, './x/', 'app/x/index.js', 'a trailing slash skips the file and extensions'],
  [appRequire, './link.js', 'real/target.js', 'symbolic links are resolved'],
  [appRequire, './linkdir/target', 'real/target.js'],
  [appRequire, at('app/withext'), 'app/withext.js', 'an absolute request'],
  [appRequire, '../app/withext', 'app/withext.js'],
  [appRequire, 'dep', 'app/kesh_modules/dep/index.js'],
  [deepRequire, 'dep', 'app/kesh_modules/dep/index.js', 'kesh_modules of a directory above'],
  [deepRequire, 'shadowed', 'app/sub/kesh_modules/shadowed.js', 'the nearest kesh_modules wins'],
  [deepRequire, 'dep/kesh_modules/inner', 'app/kesh_modules/dep/kesh_modules/inner.js'],
  [deepRequire, 'x/../../../kesh_modules/shadowed', 'app/sub/kesh_modules/shadowed.js',
   'a name that climbs out of a search folder that does not exist'],
  [linkedRequire, 'via-link', 'real/mods/via-link.js', 'a kesh_modules that is a link']
].forEach(function(c) {
  var expected = c[2].indexOf('/') === -1 ? c[2] : at(c[2]);
  common.equal(c[0].resolve(c[1]), expected, c[3] || c[1]);
});

// A resolution is cached under the JSON text of its request and folders.
['odd/quote"d', 'odd/back\\slash', 'odd/new\nline', 'odd/\u00e9t\u00e9', 'app'].forEach(function(dir) {
  var oddRequire = dir === 'app' ? appRequire : require(at(dir + '/req.js'));
  var file = oddRequire.resolve(dir === 'app' ? './withext' : './x');
  var key = JSON.stringify({ request: dir === 'app' ? './withext' : './x', paths: [at(dir)],
                             importing: false });
  common.equal(Module._pathCache[key], file, 'the cache key of a request from ' + dir);
});

// Symbolic links lead to one module, cached under its real name.
common.equal(appRequire('./link.js'), appRequire('./linkdir/target.js'));
common.equal(appRequire('./path'), 'local path');
common.equal(appRequire('path'), path);

[
  ['./nothing', "Cannot find module './nothing'"],
  ['nothing-anywhere', "Cannot find module 'nothing-anywhere'"],
  ['./withext.js/', "Cannot find module './withext.js/'"]
].forEach(function(c) {
  var e = common.throws(function() { appRequire(c[0]); }, c[1]);
  common.equal(e.code, 'MODULE_NOT_FOUND', c[0]);
});

// Files made while the process runs are found in folders it has looked in already: a plain
// file, a link to a file, a link in a folder reached through a link, and a kesh_modules folder
// where there was none.
[
  [appRequire, './later', { 'app/later.js': 'module.exports = "later";' }, 'app/later.js'],
  [appRequire, './laterlink', { 'app/laterlink.js': { link: '../real/later-target.js' },
                                'real/later-target.js': '' }, 'real/later-target.js'],
  [appRequire, './linkdir/second', { 'real/second.js': '' }, 'real/second.js'],
  [deepRequire, 'later-dep', { 'app/sub/deep/kesh_modules/later-dep/index.js': '' },
   'app/sub/deep/kesh_modules/later-dep/index.js']
].forEach(function(c) {
  common.throws(function() { c[0].resolve(c[1]); }, "Cannot find module '" + c[1] + "'");
  tree.build('resolve', c[2]);
  common.equal(c[0].resolve(c[1]), at(c[3]), c[1] + ' once it exists');
});
common.equal(appRequire('./later'), 'later');

var bad = common.throws(function() { appRequire('./pkgbad'); },
                        /^Error parsing .*\/app\/pkgbad\/package\.json: /);
common.equal(bad.path, at('app/pkgbad/package.json'));
common.ok(bad instanceof SyntaxError);

// The search folders of a module, and of a module inside a kesh_modules folder.
common.deepEqual(require.cache[at('app/sub/deep/req.js')].paths.slice(0, 4), [
  at('app/sub/deep/kesh_modules'), at('app/sub/kesh_modules'), at('app/kesh_modules'),
  at('kesh_modules')
]);
common.deepEqual(Module._keshModulePaths('/a/kesh_modules/b'),
                 ['/a/kesh_modules/b/kesh_modules', '/a/kesh_modules', '/kesh_modules']);
common.deepEqual(Module._keshModulePaths('/'), ['/kesh_modules']);
// Every caller gets a list of its own; a relative folder is taken from the working directory.
Module._keshModulePaths(at('app')).push('/changed');
common.deepEqual(Module._keshModulePaths(at('app')), [at('app/kesh_modules'), at('kesh_modules')]
                 .concat(Module._keshModulePaths(path.dirname(root))));
var cwd = process.cwd();
process.chdir(at('app'));
common.equal(Module._keshModulePaths('sub')[0], at('app/sub/kesh_modules'));
process.chdir(at('real'));
common.equal(Module._keshModulePaths('sub')[0], at('real/sub/kesh_modules'));
process.chdir(cwd);

// Lookup paths: built-ins search nothing; relative requests search the parent's folder;
// evaluated code (no file name) starts at the working directory.
var parent = require.cache[at('app/entry.js')];
common.deepEqual(Module._resolveLookupPaths('path', parent), ['path', []]);
common.deepEqual(Module._resolveLookupPaths('./z', parent), [at('app/z'), [at('app')]]);
var evalPaths = Module._resolveLookupPaths('./z', new Module('[eval]'))[1];
common.deepEqual(evalPaths.slice(0, evalPaths.indexOf('.') + 1),
                 Module._keshModulePaths('.').concat(['.']));
common.deepEqual(evalPaths.slice(evalPaths.indexOf('.') + 1), Module.globalPaths);

// A replaced lookup decides where resolution searches.
var ownLookup = Module._resolveLookupPaths;
Module._resolveLookupPaths = function(request, parent) {
  return [request, [at('real')]];
};
common.equal(appRequire.resolve('./target'), at('real/target.js'));
Module._resolveLookupPaths = ownLookup;
common.throws(function() { appRequire.resolve('./target'); }, "Cannot find module './target'");
