# Module loading and contexts: require of a tree of 1000 small modules in a fresh process,
# against the bare engine compiling and running the same module texts from memory; require of
# one 500 KB module with its compiled form in the disk cache against the first run, which
# compiles it; and vm.runInNewContext calls per second against the bare engine running the
# same script in a fresh global each time. Each figure is the best of RUNS processes.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/module-tree.py" "$work"

kesh_tree=$(lowest "$runs" "$build/kesh" "$work/main.js")
bare_tree=$(lowest "$runs" "$build/bare_engine" "$work/bare.js")
echo "require of 1000 modules, cold:            $kesh_tree ms  ($(ratio "$kesh_tree" "$bare_tree")x bare)"
echo "bare engine, same texts compiled and run: $bare_tree ms"
ratio_line require-1000 "$(ratio "$kesh_tree" "$bare_tree")" bare engine compiling the same module texts

# A module of lodash's size: 500 KB of functions.
python3 - "$work/big.js" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    n = 0
    while f.tell() < 500 * 1024:
        f.write("exports.f%d = function(a, b) { var s = 0; for (var i = a; i < b; i++) "
                "s += i * %d; return s; };\n" % (n, n))
        n += 1
PY
cat >"$work/big-main.js" <<'JS'
var start = process.hrtime();
require('./big.js');
var t = process.hrtime(start);
console.log((t[0] * 1e3 + t[1] / 1e6).toFixed(2));
JS
# first_run: require with an empty compile cache.
first_run() {
  local cache
  cache=$(mktemp -d -p "$work")
  KESH_COMPILE_CACHE=$cache "$build/kesh" "$work/big-main.js"
  rm -rf "$cache"
}
mkdir "$work/cache"
KESH_COMPILE_CACHE=$work/cache "$build/kesh" "$work/big-main.js" >/dev/null
big_first=$(lowest "$runs" first_run)
big_later=$(lowest "$runs" env KESH_COMPILE_CACHE="$work/cache" "$build/kesh" "$work/big-main.js")
echo "require of a 500 KB module, first run:    $big_first ms"
echo "the same, later runs (disk cache):        $big_later ms  ($(ratio "$big_first" "$big_later")x faster)"
ratio_line rerun-500KB "$(ratio "$big_later" "$big_first")" the first run of the same 500 KB module

code='var x = a + 1; x * 2'
calls=${CALLS:-5000}
per_second() { awk -v us="$1" 'BEGIN { printf "%.0f", 1e6 / us }'; }
kesh_text=$(lowest "$runs" "$build/kesh" "$here/fixtures/vm-contexts.js" text "$calls" "$code")
kesh_script=$(lowest "$runs" "$build/kesh" "$here/fixtures/vm-contexts.js" script "$calls" "$code")
kesh_same=$(lowest "$runs" "$build/kesh" "$here/fixtures/vm-contexts.js" same "$calls" "$code")
bare_compile=$(lowest "$runs" "$build/bare_contexts" compile "$calls" "$code")
bare_once=$(lowest "$runs" "$build/bare_contexts" once "$calls" "$code")
echo "vm.runInNewContext(text), per second:     $(per_second "$kesh_text")  ($(ratio "$bare_compile" "$kesh_text")x bare compiling each time)"
echo "script.runInNewContext(), per second:     $(per_second "$kesh_script")  ($(ratio "$bare_once" "$kesh_script")x bare compiled once)"
echo "script.runInContext(one context), per s:  $(per_second "$kesh_same")"
echo "bare engine, fresh global each run, per s: $(per_second "$bare_compile") compiling, $(per_second "$bare_once") compiled once"
