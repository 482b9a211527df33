# Start-up: the runtime with an empty script and with every built-in module required, against
# the bare engine evaluating an empty script (its self-hosted code decoded from a cache, as a
# minimal embedding starts) and against python3 -S running nothing.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.js"
bare=$(mean_ms "$runs" "$build/bare_engine" --self-hosted-cache "$work/self-hosted" "$work/empty.js")
# The interpreter itself, not a version manager's wrapper script in front of it.
python=$(python3 -c 'import sys; print(sys.executable)')
python=$(mean_ms "$runs" "$python" -S -c '')
kesh_empty=$(mean_ms "$runs" "$build/kesh" -e "")
kesh_all=$(mean_ms "$runs" "$build/kesh" "$here/fixtures/require-all.js")
echo "bare engine, empty script:       $bare ms"
echo "python3 -S -c '':                $python ms"
echo "kesh -e \"\":                      $kesh_empty ms  ($(ratio "$kesh_empty" "$bare")x bare, $(ratio "$kesh_empty" "$python")x python3)"
echo "kesh, every built-in required:   $kesh_all ms  ($(ratio "$kesh_all" "$bare")x bare)"
ratio_line start "$(ratio "$kesh_empty" "$bare")" bare engine with its self-hosted cache, empty script
ratio_line start "$(ratio "$kesh_empty" "$python")" "python3 -S -c ''"
