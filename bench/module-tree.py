#!/usr/bin/env python3
"""Writes a tree of small modules for the require benchmark, and the same sources as one
script for the bare engine, which compiles and runs each module text itself.

    module-tree.py DIR [FOLDERS [MODULES_PER_FOLDER]]

DIR/tree/index.js requires FOLDERS folders whose index.js each requires its modules; that is
1 + FOLDERS * MODULES_PER_FOLDER files (1000 by default). DIR/bare.js is the bare engine's
equivalent: no files, no resolution, one compilation per module text."""
import json
import os
import sys


def module_text(n):
    return ("'use strict';\n"
            "var n = %d;\n"
            "function Thing(x) { this.x = x + n; }\n"
            "Thing.prototype.get = function() { return this.x; };\n"
            "exports.n = n;\n"
            "exports.make = function(x) { return new Thing(x); };\n" % n)


def main():
    out = sys.argv[1]
    folders = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    per = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    sources = {}
    top = []
    for d in range(folders):
        names = ['m%d' % m for m in range(per - 1)]
        for i, name in enumerate(names):
            sources['d%d/%s.js' % (d, name)] = module_text(d * per + i)
        sources['d%d/index.js' % d] = 'exports.all = [%s];\n' % ', '.join(
            "require('./%s')" % name for name in names)
        top.append("require('./d%d')" % d)
    sources['index.js'] = 'module.exports = [%s];\n' % ', '.join(top)
    for rel, text in sources.items():
        path = os.path.join(out, 'tree', rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)
    with open(os.path.join(out, 'bare.js'), 'w') as f:
        f.write('var sources = %s;\n' % json.dumps(sources))
        f.write('''var cache = {};
function load(name) {
  if (cache[name]) return cache[name].exports;
  var module = cache[name] = { exports: {} };
  var dir = name.indexOf('/') === -1 ? '' : name.slice(0, name.lastIndexOf('/') + 1);
  var fn = new Function('exports', 'require', 'module', '__filename', '__dirname', sources[name]);
  fn(module.exports, function(request) {
    var target = dir + request.slice(2);
    return load(sources[target + '.js'] !== undefined ? target + '.js' : target + '/index.js');
  }, module, name, dir);
  return module.exports;
}
var start = now();
load('index.js');
print((now() - start).toFixed(2));
''')
    with open(os.path.join(out, 'main.js'), 'w') as f:
        f.write('''var start = process.hrtime();
require('./tree');
var t = process.hrtime(start);
console.log((t[0] * 1e3 + t[1] / 1e6).toFixed(2));
''')


main()
