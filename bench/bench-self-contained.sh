# Self-contained executables: output sizes, and the start of the packaged hello world on its
# first run (empty cache folder), its later runs, from memory files (no usable cache folder),
# against the --shared-engine output and `kesh hello.js`; and the same for the other target
# when its build is there.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# median_ms RUNS CACHE COMMAND...: the median wall time of COMMAND in milliseconds, run with
# XDG_CACHE_HOME=CACHE; CACHE "fresh" is a new empty folder for every run.
median_ms() {
  python3 - "$@" <<'PY'
import os, shutil, subprocess, sys, tempfile, time
runs, cache, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
times = []
for i in range(runs + 1):
    home = tempfile.mkdtemp(dir=os.environ['WORK']) if cache == 'fresh' else cache
    env = dict(os.environ, XDG_CACHE_HOME=home)
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit('failed: ' + ' '.join(command))
    if i > 0:
        times.append(elapsed)
    if cache == 'fresh':
        shutil.rmtree(home)
times.sort()
print('%.1f' % (times[len(times) // 2] * 1000))
PY
}
export WORK=$work

for arch in x64 x86; do
  [ -e "$build/dist/v0.12.2/linux-$arch/housing.exe" ] || continue
  target=()
  [ "$arch" = x64 ] && target=(--x64)
  "$build/pellis" "${target[@]}" --loglevel error --output "$work/hello-$arch" "$here/fixtures/hello.js" >/dev/null
  "$build/pellis" "${target[@]}" --loglevel error --shared-engine --output "$work/hello-shared-$arch" \
    "$here/fixtures/hello.js" >/dev/null
  # The runtime of the build that laid out this target's distribution.
  dist=$(readlink -f "$build/dist/v0.12.2/linux-$arch")
  kesh=${dist%/dist/*}/kesh
  : > "$work/not-a-folder"
  first=$(median_ms "$runs" fresh "$work/hello-$arch")
  memory=$(median_ms "$runs" "$work/not-a-folder" "$work/hello-$arch")
  later=$(median_ms "$runs" "$work/cache" "$work/hello-$arch")
  shared=$(median_ms "$runs" "$work/cache" "$work/hello-shared-$arch")
  source=$(median_ms "$runs" "$work/cache" "$kesh" "$here/fixtures/hello.js")
  ratio=$(awk -v a="$later" -v b="$shared" 'BEGIN { printf "%.2f", a / b }')
  echo "$arch output size: self-contained $(stat -c %s "$work/hello-$arch") B, --shared-engine $(stat -c %s "$work/hello-shared-$arch") B"
  echo "$arch packaged hello, first run:      $first ms"
  echo "$arch packaged hello, memory files:   $memory ms"
  echo "$arch packaged hello, later runs:     $later ms  (${ratio}x --shared-engine)"
  echo "$arch --shared-engine hello:          $shared ms"
  echo "$arch kesh hello.js:                  $source ms"
done
