// ES modules beside CommonJS: every form of import and export, built-in modules by name,
// CommonJS and JSON imported, "type": "module" packages, cycles, top-level await, import.meta,
// import() from modules, CommonJS files and -e; and the errors, each reported at its file and
// line with exit status 1.
'use strict';
var common = require('../../common');
var path = require('path');
var spawnSync = require('child_process').spawnSync;

var dir = path.join(common.fixturesDir, 'esm');
function run(args) {
  return spawnSync(process.execPath, args, { cwd: dir });
}
function url(p) { return 'file://' + path.join(dir, p); }

var main = run(['main.mjs']);
common.equal(main.status, 0, String(main.stderr));
common.deepEqual(JSON.parse(String(main.stdout)), {
  math: [5, 2, 'dflt', 'add,bump,counter,default'],
  builtin: ['function', true, 'a/b'],
  cjs: [true, 'hi from commonjs', 3],
  json: 7,
  reexport: ['a', 'b'],
  typed: 'typed other',
  lazy: url('lib/lazy.mjs'),
  viaCjs: 'later',
  meta: [url('main.mjs'), url('lib/math.mjs'), 'kesh:fs'],
  awaited: 42,
});

// import() from -e, and a module's namespace seen from CommonJS.
var fromEval = run(['-e', "import('./lib/math.mjs').then(function(m) { console.log(m.add(1, 2) + ' ' + m.default); })"]);
common.equal(String(fromEval.stdout), '3 dflt\n', String(fromEval.stderr));
var rejected = run(['-e', "import('./none.mjs').then(null, function(e) { console.log(e.code); })"]);
common.equal(String(rejected.stdout), 'MODULE_NOT_FOUND\n');

// A package whose "exports" names one file for import and another for require.
var dual = run(['-e', "import('dual').then(function(m) { console.log(m.default + ', ' + require('dual')); })"]);
common.equal(String(dual.stdout), 'dual as an ES module, dual as CommonJS\n', String(dual.stderr));

// require of an ES module is refused, naming the file.
var required = run(['-e', "try { require('./lib/math.mjs'); } catch (e) { console.log(e.code, e.message); }"]);
common.equal(String(required.stdout), 'ERR_REQUIRE_ESM Cannot require() the ES module ' +
             path.join(dir, 'lib/math.mjs') + ': load it with import() instead\n');

// Errors: [file, the report's first line, its source line, the error line].
[
  ['errors/missing-export.mjs', 'errors/missing-export.mjs:1', "import { nope } from '../lib/math.mjs';",
   'SyntaxError: import not found: nope'],
  ['errors/missing-file.mjs', 'errors/missing-file.mjs:2', "import './nowhere.mjs';",
   "Error: Cannot find module './nowhere.mjs' imported from " + path.join(dir, 'errors/missing-file.mjs')],
  ['errors/bad-dep.mjs', 'errors/broken.mjs:2', 'export const = 2;', 'SyntaxError: missing variable name'],
  ['errors/throws.mjs', 'errors/throws.mjs:2', "throw new Error('at the top');", 'Error: at the top'],
  ['errors/throws-later.mjs', 'errors/throws-later.mjs:2', "throw new TypeError('after waiting');",
   'TypeError: after waiting'],
  ['errors/cycle-a.mjs', 'errors/cycle-b.mjs:2', 'export const late = early + 1;',
   "ReferenceError: can't access lexical declaration 'early' before initialization"],
].forEach(function(c) {
  var r = run([c[0]]);
  common.equal(r.status, 1, c[0]);
  var lines = String(r.stderr).split('\n').filter(function(l) { return l !== ''; });
  common.equal(lines[0], path.join(dir, c[1]), c[0] + ' place');
  common.equal(lines[1], c[2], c[0] + ' source line');
  common.equal(lines[3], c[3], c[0] + ' error');
});
