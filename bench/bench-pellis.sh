# The packaging compiler: time to package a project of 1000 modules, the size of the result,
# and the start of packaged programs against the same programs run from source by the runtime.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/module-tree.py" "$work" > /dev/null
# This build's own target.
target=() arch=x86
if [ "$(od -An -tx1 -j4 -N1 "$build/kesh" | tr -d ' ')" = 02 ]; then target=(--x64) arch=x64; fi

pack=$(mean_ms 5 "$build/pellis" "${target[@]}" --output "$work/tree-app" "$work/tree/index.js")
"$build/pellis" "${target[@]}" --output "$work/hello-app" "$here/fixtures/hello.js"
housing=$(stat -c %s "$build/dist/v0.12.2/linux-$arch/housing.exe")
tree_size=$(stat -c %s "$work/tree-app")
hello_size=$(stat -c %s "$work/hello-app")

hello_source=$(mean_ms "$runs" "$build/kesh" "$here/fixtures/hello.js")
hello_packaged=$(mean_ms "$runs" "$work/hello-app")
tree_source=$(mean_ms "$runs" "$build/kesh" "$work/tree/index.js")
tree_packaged=$(mean_ms "$runs" "$work/tree-app")
echo "pellis, 1000 modules:                $pack ms"
echo "output size: housing $housing B, hello $hello_size B, 1000 modules $tree_size B"
echo "kesh hello.js:                       $hello_source ms"
echo "packaged hello:                      $hello_packaged ms  ($(ratio "$hello_packaged" "$hello_source")x kesh hello.js)"
echo "kesh 1000 modules:                   $tree_source ms"
echo "packaged 1000 modules:               $tree_packaged ms  ($(ratio "$tree_packaged" "$tree_source")x from source)"
ratio_line packaged-hello "$(ratio "$hello_packaged" "$hello_source")" kesh hello.js, start to exit
