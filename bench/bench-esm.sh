# Start-up of a tree of 1000 modules loaded as ES modules against the same tree as CommonJS, in
# fresh processes; the best of RUNS each.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/esm-tree.py" "$work"
esm=$(lowest "$runs" sh -c "start=\$(date +%s%N); '$build/kesh' '$work/esm/main.mjs'; echo \$(( (\$(date +%s%N) - start) / 1000 ))")
cjs=$(lowest "$runs" sh -c "start=\$(date +%s%N); '$build/kesh' '$work/cjs/main.js'; echo \$(( (\$(date +%s%N) - start) / 1000 ))")
echo "1000 ES modules:        $(awk -v u="$esm" 'BEGIN { printf "%.1f", u / 1000 }') ms  ($(ratio "$esm" "$cjs")x CommonJS)"
echo "the same as CommonJS:   $(awk -v u="$cjs" 'BEGIN { printf "%.1f", u / 1000 }') ms"
