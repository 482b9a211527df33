// Packages with "exports" and "imports" maps: subpaths, patterns, conditions in the package's
// order, fallbacks, null targets, and the errors of requests the maps leave out or of maps
// that are malformed.
var common = require('../../common');
var path = require('path');
var tree = require('./tree');

function json(v) { return JSON.stringify(v); }

var root = tree.build('exports', {
  'app/entry.js': 'module.exports = require;',
  'app/lib/inner.js': 'module.exports = require;',
  'app/package.json': json({ imports: {
    '#db': { kesh: './lib/db.js', default: './lib/nodb.js' },
    '#util/*': './lib/util/*.js',
    '#dep': 'dual',
    '#dep/*': 'dual/*',
    '#out': '../outside.js'
  } }),
  'app/lib/db.js': '', 'app/lib/nodb.js': '', 'app/lib/util/x.js': '',
  'outside.js': '',
  // The CommonJS build reached only through the map; no "main".
  'app/kesh_modules/dual/package.json': json({ exports: {
    '.': { import: './esm/index.mjs', require: './cjs/index.js' },
    './feature': { browser: './browser.js', kesh: './cjs/feature-kesh.js',
                   default: './cjs/feature.js' },
    './order': { default: './cjs/default.js', require: './cjs/index.js' },
    './nested': { default: { import: './esm/index.mjs', require: './cjs/nested.js' } },
    './features/*': './cjs/features/*.js',
    './features/private/*': null,
    './features/*.css': './styles/*.css',
    './fallback': ['bad-target', './cjs/fallback.js'],
    './first': ['./cjs/first.js', './cjs/fallback.js'],
    './package.json': './package.json',
    './missing': './cjs/missing.js',
    './escape': './../outside.js',
    './dotdot': './cjs/../../outside.js',
    './into-deps': './kesh_modules/other/index.js',
    './number': 5,
    './glob/*': './cjs/features/*'
  } }),
  'app/kesh_modules/dual/esm/index.mjs': 'export default 1;',
  'app/kesh_modules/dual/cjs/index.js': '', 'app/kesh_modules/dual/cjs/feature.js': '',
  'app/kesh_modules/dual/cjs/feature-kesh.js': '', 'app/kesh_modules/dual/cjs/default.js': '',
  'app/kesh_modules/dual/cjs/nested.js': '', 'app/kesh_modules/dual/cjs/fallback.js': '',
  'app/kesh_modules/dual/cjs/first.js': '', 'app/kesh_modules/dual/cjs/features/a.js': '',
  'app/kesh_modules/dual/cjs/features/deep/b.js': '',
  'app/kesh_modules/dual/cjs/features/private/c.js': '',
  'app/kesh_modules/dual/styles/main.css': '',
  'app/kesh_modules/dual/cjs/hidden.js': '',
  'app/kesh_modules/dual/index.js': '',
  'app/kesh_modules/sugar/package.json': json({ main: 'old.js', exports: './new.js' }),
  'app/kesh_modules/sugar/new.js': '', 'app/kesh_modules/sugar/old.js': '',
  'app/kesh_modules/conds/package.json': json({ exports: { kesh: './k.js', default: './d.js' } }),
  'app/kesh_modules/conds/k.js': '', 'app/kesh_modules/conds/d.js': '',
  // A "default" after another environment's condition: a browser build; the "main" serves.
  'app/kesh_modules/browserish/package.json': json({ main: 'server.js', exports: {
    '.': { worker: './worker.js', default: './browser.js' },
    './sub': { worker: './worker.js', default: './browser.js' } } }),
  'app/kesh_modules/browserish/server.js': '', 'app/kesh_modules/browserish/browser.js': '',
  'app/kesh_modules/nomain/package.json': json({ exports: { worker: './w.js', default: './d.js' } }),
  'app/kesh_modules/nomain/d.js': '',
  'app/kesh_modules/@scope/pkg/package.json': json({ exports: { './sub': './lib/sub.js' } }),
  'app/kesh_modules/@scope/pkg/lib/sub.js': '',
  'app/kesh_modules/mixed/package.json': json({ exports: { '.': './a.js', require: './b.js' } }),
  'app/kesh_modules/numeric/package.json': json({ exports: { '0': './a.js' } }),
  'app/kesh_modules/wrongtype/package.json': json({ exports: true }),
  'app/kesh_modules/nothing/package.json': json({ exports: null }),
  'app/kesh_modules/importonly/package.json': json({ exports: { import: './x.mjs' } }),
  'app/kesh_modules/plain/package.json': json({ main: 'start.js' }),
  'app/kesh_modules/plain/start.js': '', 'app/kesh_modules/plain/sub.js': ''
});
function at(rel) { return path.join(root, rel); }

var appRequire = require(at('app/entry.js'));
var innerRequire = require(at('app/lib/inner.js'));
var dual = 'app/kesh_modules/dual/';

[
  // [request, expected file relative to the tree]
  ['dual', dual + 'cjs/index.js', 'the "." entry under "require", without a "main"'],
  ['dual/feature', dual + 'cjs/feature-kesh.js', 'an unknown condition is skipped'],
  ['dual/order', dual + 'cjs/default.js', 'conditions are tried in the package\'s order'],
  ['dual/nested', dual + 'cjs/nested.js', 'nested condition objects'],
  ['dual/features/a', dual + 'cjs/features/a.js', 'a pattern'],
  ['dual/features/deep/b', dual + 'cjs/features/deep/b.js', 'a pattern matches across "/"'],
  ['dual/features/main.css', dual + 'styles/main.css', 'the pattern with the longer start'],
  ['dual/glob/a.js', dual + 'cjs/features/a.js'],
  ['dual/fallback', dual + 'cjs/fallback.js', 'an invalid fallback is passed over'],
  ['dual/first', dual + 'cjs/first.js', 'the first fallback wins'],
  ['dual/package.json', dual + 'package.json'],
  ['sugar', 'app/kesh_modules/sugar/new.js', 'a string "exports" wins over "main"'],
  ['conds', 'app/kesh_modules/conds/k.js', 'conditions alone stand for "."'],
  ['browserish', 'app/kesh_modules/browserish/server.js', 'a browser default yields to main'],
  ['browserish/sub', 'app/kesh_modules/browserish/browser.js', 'subpaths have no main'],
  ['nomain', 'app/kesh_modules/nomain/d.js', 'no main: the default serves'],
  ['@scope/pkg/sub', 'app/kesh_modules/@scope/pkg/lib/sub.js', 'a scoped package'],
  ['plain', 'app/kesh_modules/plain/start.js', 'a package without "exports" is unchanged'],
  ['plain/sub', 'app/kesh_modules/plain/sub.js'],
  ['./kesh_modules/dual/cjs/hidden', dual + 'cjs/hidden.js', 'relative paths ignore the map'],
  ['#db', 'app/lib/db.js', 'an import under "kesh"'],
  ['#util/x', 'app/lib/util/x.js', 'an import pattern'],
  ['#dep', dual + 'cjs/index.js', 'an import naming a package'],
  ['#dep/feature', dual + 'cjs/feature-kesh.js', 'an import pattern naming a package subpath']
].forEach(function(c) {
  common.equal(appRequire.resolve(c[0]), at(c[1]), c[2] || c[0]);
});
common.equal(innerRequire.resolve('#db'), at('app/lib/db.js'), 'imports of the enclosing package');

[
  // [request, code, message pattern]
  ['dual/cjs/hidden', 'ERR_PACKAGE_PATH_NOT_EXPORTED',
   /^Package subpath '\.\/cjs\/hidden' is not defined by "exports" in .*\/kesh_modules\/dual\/package\.json$/],
  ['dual/features/private/c', 'ERR_PACKAGE_PATH_NOT_EXPORTED', /subpath '\.\/features\/private\/c'/],
  ['dual/', 'ERR_PACKAGE_PATH_NOT_EXPORTED', /subpath '\.\/'/],
  ['nothing', 'ERR_PACKAGE_PATH_NOT_EXPORTED',
   /^No "exports" main defined in .*\/kesh_modules\/nothing\/package\.json$/],
  ['importonly', 'ERR_PACKAGE_PATH_NOT_EXPORTED', /kesh_modules\/importonly\/package\.json/],
  ['@scope/pkg', 'ERR_PACKAGE_PATH_NOT_EXPORTED', /kesh_modules\/@scope\/pkg\/package\.json/],
  ['dual/missing', 'MODULE_NOT_FOUND', /^Cannot find module '.*\/dual\/cjs\/missing\.js'$/],
  ['dual/escape', 'ERR_INVALID_PACKAGE_TARGET',
   /^Invalid "exports" target "\.\/\.\.\/outside\.js" defined for '\.\/escape' in the package config .*\/dual\/package\.json$/],
  ['dual/dotdot', 'ERR_INVALID_PACKAGE_TARGET', /"\.\/cjs\/\.\.\/\.\.\/outside\.js"/],
  ['dual/into-deps', 'ERR_INVALID_PACKAGE_TARGET', /into-deps/],
  ['dual/number', 'ERR_INVALID_PACKAGE_TARGET', /target 5 defined for '\.\/number'/],
  ['dual/features/../../../outside', 'ERR_INVALID_MODULE_SPECIFIER', /leaves the package/],
  ['mixed', 'ERR_INVALID_PACKAGE_CONFIG',
   /^Invalid package config .*\/mixed\/package\.json\. "exports" cannot contain some keys/],
  ['numeric', 'ERR_INVALID_PACKAGE_CONFIG', /numeric property keys/],
  ['wrongtype', 'ERR_INVALID_PACKAGE_CONFIG', /wrongtype\/package\.json\. "exports" must be/],
  ['#nope', 'ERR_PACKAGE_IMPORT_NOT_DEFINED',
   /^Package import specifier "#nope" is not defined in package .*\/app\/package\.json imported from .*\/app\/entry\.js$/],
  ['#out', 'ERR_INVALID_PACKAGE_TARGET', /"\.\.\/outside\.js" defined for '#out'/],
  ['#', 'ERR_INVALID_MODULE_SPECIFIER', /"#" is not a valid internal import/],
  ['#/x', 'ERR_INVALID_MODULE_SPECIFIER', /"#\/x"/]
].forEach(function(c) {
  var e = common.throws(function() { appRequire.resolve(c[0]); }, c[2]);
  common.equal(e.code, c[1], c[0]);
});

// The file a map names is loaded once, whichever request reached it.
common.equal(appRequire('dual'), appRequire('#dep'));
