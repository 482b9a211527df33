# File system: a 512 MB copy through fs.createReadStream(a).pipe(fs.createWriteStream(b))
# against `dd if=a of=b bs=64k` and `cat a > b` (warm page cache, in turns in the same run) and
# against the same pattern of thread-pool reads and writes in C (bench/uv_copy.c), and stat
# calls per second through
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

# copy_ms COMMAND...: milliseconds of one copy. Each copy goes to a new file: truncating the
# old copy costs as much as writing it, and is no part of either program's work.
copy_ms() {
  rm -f "$dir/b"
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.2f", ns / 1e6 }'
}
copy_cat() { cat "$dir/a" > "$dir/b"; }
copy_dd() { dd if="$dir/a" of="$dir/b" bs=64k status=none; }
copy_kesh() { "$build/kesh" "$here/fixtures/fs-copy.js" "$dir/a" "$dir/b"; }
copy_uv() { "$build/uv_copy" "$dir/a" "$dir/b"; }
copy_kesh    # warm-up
cmp -s "$dir/a" "$dir/b" || { echo "the stream copy differs from its source" >&2; exit 1; }
# One copy of each per round, so that a change in the machine's speed touches all alike.
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
cat_total=0 dd_total=0 uv_total=0 kesh_total=0
for ((round = 0; round < runs; round++)); do
  cat_total=$(add "$cat_total" "$(copy_ms copy_cat)")
  dd_total=$(add "$dd_total" "$(copy_ms copy_dd)")
  uv_total=$(add "$uv_total" "$(copy_ms copy_uv)")
  kesh_total=$(add "$kesh_total" "$(copy_ms copy_kesh)")
done
mean() { awk -v t="$1" -v n="$runs" 'BEGIN { printf "%.2f", t / n }'; }
cat_ms=$(mean "$cat_total") dd_ms=$(mean "$dd_total") uv_ms=$(mean "$uv_total")
kesh_ms=$(mean "$kesh_total")
mbps() { awk -v mb="$size_mb" -v ms="$1" 'BEGIN { printf "%.0f", mb / (ms / 1000) }'; }
echo "copy ${size_mb} MB, cat:                 $(mbps "$cat_ms") MB/s ($cat_ms ms)"
echo "copy ${size_mb} MB, dd bs=64k:           $(mbps "$dd_ms") MB/s ($dd_ms ms)"
echo "copy ${size_mb} MB, C on libuv, 64 KB:   $(mbps "$uv_ms") MB/s ($uv_ms ms, $(ratio "$dd_ms" "$uv_ms")x dd, $(ratio "$cat_ms" "$uv_ms")x cat)"
echo "copy ${size_mb} MB, read stream | write: $(mbps "$kesh_ms") MB/s ($kesh_ms ms, $(ratio "$dd_ms" "$kesh_ms")x dd, $(ratio "$cat_ms" "$kesh_ms")x cat)"

c_rate=$("$build/stat_loop" "$dir/a" "$stats")
sync_rate=$("$build/kesh" "$here/fixtures/fs-stat.js" "$dir/a" sync "$stats")
async_rate=$("$build/kesh" "$here/fixtures/fs-stat.js" "$dir/a" async "$stats")
echo "stat(2) in C:    $c_rate calls/s"
echo "fs.statSync:     $sync_rate calls/s ($(ratio "$sync_rate" "$c_rate")x C)"
echo "fs.stat:         $async_rate calls/s ($(ratio "$async_rate" "$c_rate")x C)"
ratio_line "copy-${size_mb}MB" "$(ratio "$kesh_ms" "$dd_ms")" dd bs=64k, read stream piped into a write stream
