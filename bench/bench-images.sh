# Start-up from the built-in image against compiling the built-in sources at start and against
# the bare engine (its self-hosted code from a cache); a packaged hello-world against the same
# script run by the runtime.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/empty.js"
python3 "$here/../tools/package.py" "$here/fixtures/hello-app.js" "$work/hello" \
  --housing "$build/housing" --mksnapshot "$build/mksnapshot"

bare=$(mean_ms "$runs" "$build/bare_engine" --self-hosted-cache "$work/self-hosted" "$work/empty.js")
image=$(mean_ms "$runs" "$build/kesh" -e "")
source=$(mean_ms "$runs" "$build/kesh_without_image" -e "")
script=$(mean_ms "$runs" "$build/kesh" "$here/fixtures/hello.js")
packaged=$(mean_ms "$runs" "$work/hello")
echo "bare engine, empty script:         $bare ms"
echo "kesh -e \"\", built-in image:        $image ms  ($(ratio "$image" "$bare")x bare)"
echo "kesh -e \"\", compiling sources:     $source ms  ($(ratio "$source" "$image")x the image)"
echo "kesh hello.js:                     $script ms"
echo "packaged hello:                    $packaged ms  ($(ratio "$packaged" "$script")x kesh hello.js)"
