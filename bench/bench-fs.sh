# File system: a 512 MB copy through fs.createReadStream(a).pipe(fs.createWriteStream(b))
# against `cat a > b` (warm page cache, same run) and against the same pattern of thread-pool
# reads and writes in C (bench/uv_copy.c), and stat calls per second through
# fs.statSync and fs.stat against stat(2) in a C loop.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${RUNS:-5}
size_mb=${SIZE_MB:-512}
stats=${STATS:-200000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$dir/a"
cat "$dir/a" > /dev/null    # warm the page cache

# Each copy goes to a new file: truncating the old copy costs as much as writing it, and is
# no part of either program's work.
copy_ms() {
  local total=0 start end
  for ((i = 0; i < runs; i++)); do
    rm -f "$dir/b"
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    total=$((total + end - start))
  done
  awk -v ns="$total" -v n="$runs" 'BEGIN { printf "%.2f", ns / n / 1e6 }'
}
copy_cat() { cat "$dir/a" > "$dir/b"; }
copy_kesh() { "$build/kesh" "$here/fixtures/fs-copy.js" "$dir/a" "$dir/b"; }
copy_uv() { "$build/uv_copy" "$dir/a" "$dir/b"; }
copy_kesh    # warm-up
cmp -s "$dir/a" "$dir/b" || { echo "the stream copy differs from its source" >&2; exit 1; }
cat_ms=$(copy_ms copy_cat)
uv_ms=$(copy_ms copy_uv)
kesh_ms=$(copy_ms copy_kesh)
mbps() { awk -v mb="$size_mb" -v ms="$1" 'BEGIN { printf "%.0f", mb / (ms / 1000) }'; }
echo "copy ${size_mb} MB, cat:                 $(mbps "$cat_ms") MB/s ($cat_ms ms)"
echo "copy ${size_mb} MB, C on libuv, 64 KB:   $(mbps "$uv_ms") MB/s ($uv_ms ms, $(ratio "$cat_ms" "$uv_ms")x cat)"
echo "copy ${size_mb} MB, read stream | write: $(mbps "$kesh_ms") MB/s ($kesh_ms ms, $(ratio "$cat_ms" "$kesh_ms")x cat)"

c_rate=$("$build/stat_loop" "$dir/a" "$stats")
sync_rate=$("$build/kesh" "$here/fixtures/fs-stat.js" "$dir/a" sync "$stats")
async_rate=$("$build/kesh" "$here/fixtures/fs-stat.js" "$dir/a" async "$stats")
echo "stat(2) in C:    $c_rate calls/s"
echo "fs.statSync:     $sync_rate calls/s ($(ratio "$sync_rate" "$c_rate")x C)"
echo "fs.stat:         $async_rate calls/s ($(ratio "$async_rate" "$c_rate")x C)"
