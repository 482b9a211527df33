// Loading: the module wrapper and module fields, cycles, the cache, failed loads, JSON,
// byte order marks, #! lines, extensions, and the removed require APIs.
var common = require('../../common');
var path = require('path');
var Module = require('module');
var tree = require('./tree');

var root = tree.build('load', {
  'wrapper.js': 'exports.self = this; exports.args = arguments.length;' +
                'exports.filename = __filename; exports.dirname = __dirname;' +
                'exports.module = module; exports.require = require;' +
                'exports.loadedWhileRunning = module.loaded;',
  'cycle/a.js': 'exports.early = 1; var b = require("./b"); exports.bSaw = b.saw; exports.done = true;',
  'cycle/b.js': 'var a = require("./a"); exports.saw = { early: a.early, done: a.done };',
  'counter.js': 'global.counterLoads = (global.counterLoads || 0) + 1;' +
                'module.exports = { load: global.counterLoads };',
  'throws.js': 'global.throwsLoads = (global.throwsLoads || 0) + 1;' +
               'require("./child");' +
               'if (global.throwsLoads === 1) throw new Error("first load fails");' +
               'module.exports = "second load";',
  'child.js': '',
  'bad.json': '{ "a": 1, }',
  'bom.js': '\uFEFFmodule.exports = "bom";',
  'bom.json': '\uFEFF{ "bom": true }',
  'shebang.js': '#!/usr/bin/env kesh\nmodule.exports = "shebang";',
  'notes.txt': 'module.exports = "txt";',
  'file.up': 'ignored',
  'syntax.js': 'var ok = 1;\nvar = 2;\n'
});
function at(rel) {
  return path.join(root, rel);
}

// The wrapper: this is exports, five arguments, the file's names, loaded only afterwards.
var w = require(at('wrapper.js'));
common.equal(w.self, w);
common.equal(w.args, 5);
common.equal(w.filename, at('wrapper.js'));
common.equal(w.dirname, root);
common.equal(w.loadedWhileRunning, false);
common.equal(w.module.loaded, true);
common.equal(w.module.id, at('wrapper.js'));
common.equal(w.module.parent, module);
common.ok(module.children.indexOf(w.module) !== -1, 'the parent lists the child');
common.equal(w.module.exports, w);
common.equal(require.cache[at('wrapper.js')], w.module);
common.equal(w.require.cache, require.cache, 'one cache for every module');
common.equal(require.cache, Module._cache);
common.equal(w.require.extensions, Module._extensions);
common.equal(w.require.main, process.mainModule);
common.equal(module.id, '.');
common.equal(process.mainModule, module);
common.equal(Module.wrap('x'), Module.wrapper[0] + 'x' + Module.wrapper[1]);

// A cycle sees the partial exports of the module still loading.
var a = require(at('cycle/a.js'));
common.deepEqual(a.bSaw, { early: 1, done: undefined });
common.equal(a.done, true);

// Cached until deleted from the cache.
var first = require(at('counter.js'));
common.equal(require(at('counter')), first);
delete require.cache[at('counter.js')];
common.equal(require(at('counter.js')).load, 2);

// A module that throws while loading is not cached and loads again next time; what it
// required stays cached.
common.throws(function() { require(at('throws.js')); }, 'first load fails');
common.equal(require.cache[at('throws.js')], undefined);
common.ok(require.cache[at('child.js')], 'a module required before the throw stays');
common.equal(require(at('throws.js')), 'second load');

// JSON and script texts.
var jsonError = common.throws(function() { require(at('bad.json')); },
                              new RegExp('^' + at('bad.json').replace(/\//g, '\\/') + ': '));
common.ok(jsonError instanceof SyntaxError);
common.equal(require.cache[at('bad.json')], undefined);
[
  ['bom.js', 'bom'],
  ['shebang.js', 'shebang'],
  ['notes.txt', 'txt', 'an unknown extension is compiled as script']
].forEach(function(c) {
  common.equal(require(at(c[0])), c[1], c[2] || c[0]);
});
common.deepEqual(require(at('bom.json')), { bom: true });

// A syntax error names the file and shows the line.
var syntax = common.throws(function() { require(at('syntax.js')); }, /./, SyntaxError);
common.ok(syntax.stack.indexOf(at('syntax.js') + ':2\nvar = 2;\n') === 0, syntax.stack);

// _compile returns what the module's function returns.
var m = new Module(at('result.js'), null);
m.filename = at('result.js');
common.equal(m._compile('return 42;', m.filename), 42);

// Extensions added by scripts.
require.extensions['.up'] = function(module, filename) {
  module.exports = 'custom ' + path.basename(filename);
};
common.equal(require(at('file.up')), 'custom file.up');
delete require.extensions['.up'];

// Requests that are not strings, and the removed APIs.
common.throws(function() { require(); }, 'missing path');
common.throws(function() { require(5); }, 'path must be a string');
common.throws(function() { return require.paths; },
              'require.paths is removed. Use kesh_modules folders, or the KESH_PATH ' +
              'environment variable instead.');
common.throws(function() { require.registerExtension('.x', function() {}); },
              'require.registerExtension() removed. Use require.extensions instead.');
common.equal(Module.Module, Module);
