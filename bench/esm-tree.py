#!/usr/bin/env python3
"""Writes the same tree of small modules twice, as ES modules and as CommonJS, for the start-up
benchmark of the module loaders.

    esm-tree.py DIR [FOLDERS [MODULES_PER_FOLDER]]

DIR/esm/main.mjs imports FOLDERS folder indexes, each importing its modules; DIR/cjs/main.js
requires the same through CommonJS. 1 + FOLDERS * (1 + MODULES_PER_FOLDER) files each."""
import os
import sys


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def main():
    out = sys.argv[1]
    folders = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    per = int(sys.argv[3]) if len(sys.argv) > 3 else 99
    esm_top, cjs_top = [], []
    for d in range(folders):
        esm_index, cjs_index = [], []
        for m in range(per):
            n = d * per + m
            body = ("var n = %d;\n"
                    "function Thing(x) { this.x = x + n; }\n"
                    "Thing.prototype.get = function() { return this.x; };\n" % n)
            write(os.path.join(out, 'esm', 'd%d' % d, 'm%d.mjs' % m),
                  body + "export { n };\nexport function make(x) { return new Thing(x); }\n")
            write(os.path.join(out, 'cjs', 'd%d' % d, 'm%d.js' % m),
                  body + "exports.n = n;\nexports.make = function(x) { return new Thing(x); };\n")
            esm_index.append("import * as m%d from './m%d.mjs';" % (m, m))
            cjs_index.append("require('./m%d.js');" % m)
        esm_index.append("export const count = %d;" % per)
        cjs_index.append("exports.count = %d;" % per)
        write(os.path.join(out, 'esm', 'd%d' % d, 'index.mjs'), '\n'.join(esm_index) + '\n')
        write(os.path.join(out, 'cjs', 'd%d' % d, 'index.js'), '\n'.join(cjs_index) + '\n')
        esm_top.append("import { count as c%d } from './d%d/index.mjs';" % (d, d))
        cjs_top.append("require('./d%d/index.js');" % d)
    write(os.path.join(out, 'esm', 'main.mjs'), '\n'.join(esm_top) + '\n')
    write(os.path.join(out, 'cjs', 'main.js'), '\n'.join(cjs_top) + '\n')


main()
