# Start-up: the runtime with an empty script and with every built-in module required, against
# the bare engine evaluating an empty script.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-40}
empty=$(mktemp --suffix=.js)
trap 'rm -f "$empty"' EXIT
bare=$(mean_ms "$runs" "$build/bare_engine" "$empty")
kesh_empty=$(mean_ms "$runs" "$build/kesh" -e "")
kesh_all=$(mean_ms "$runs" "$build/kesh" "$here/fixtures/require-all.js")
echo "bare engine, empty script:       $bare ms"
echo "kesh -e \"\":                      $kesh_empty ms  ($(ratio "$kesh_empty" "$bare")x bare)"
echo "kesh, every built-in required:   $kesh_all ms  ($(ratio "$kesh_all" "$bare")x bare)"
