// The global folders: KESH_PATH entries first, then the folders under HOME, then the one
// beside the executable; read by Module._initPaths.
var common = require('../../common');
var path = require('path');
var Module = require('module');
var tree = require('./tree');

var root = tree.build('global', {
  'p1/both.js': 'module.exports = "p1";',
  'p2/onlyp2.js': 'module.exports = "p2";',
  'home/.kesh_modules/both.js': 'module.exports = "home";',
  'home/.kesh_modules/homemod.js': 'module.exports = "homemod";',
  'home/.kesh_modules/late.js': '',
  'home/.kesh_libraries/homelib/index.js': 'module.exports = "homelib";'
});
function at(rel) {
  return path.join(root, rel);
}
var beside = path.resolve(process.execPath, '..', '..', 'lib', 'kesh');

process.env.HOME = at('home');
process.env.KESH_PATH = at('p1') + ':' + at('p2');
Module._initPaths();
common.deepEqual(Module.globalPaths, [
  at('p1'), at('p2'), at('home/.kesh_modules'), at('home/.kesh_libraries'), beside
]);
[
  ['both', 'p1', 'KESH_PATH comes before HOME'],
  ['onlyp2', 'p2'],
  ['homemod', 'homemod'],
  ['homelib', 'homelib']
].forEach(function(c) {
  common.equal(require(c[0]), c[1], c[2] || c[0]);
});

// The published list is a copy: changing it does not change the search.
Module.globalPaths.length = 0;
common.equal(require.resolve('onlyp2'), at('p2/onlyp2.js'));

delete process.env.HOME;
delete process.env.KESH_PATH;
Module._initPaths();
common.deepEqual(Module.globalPaths, [beside]);
common.throws(function() { require('late'); }, "Cannot find module 'late'");
