# Compression: gzip of 256 MiB of web-server log at level 6 through createGzip against GNU
# gzip -6 and pigz -p 1 (zlib) in the same run, gunzip of the result against gzip -d,
# gzipSync calls per second on 4 KiB pieces, and the resident set of a 1 GiB inflate through a
# slow reader. Each file command runs ZLIB_ROUNDS times, in turns; the best round counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
size=${ZLIB_BYTES:-$((256 << 20))}
rounds=${ZLIB_ROUNDS:-3}

command -v pigz >/dev/null || "$here/../tools/install-deps" --bench >/dev/null 2>&1 || true

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 "$here/zlib/logs.py" "$size" >"$dir/logs"

# run_ms IN OUT COMMAND...: wall time in milliseconds of one run of COMMAND <IN >OUT.
run_ms() {
  local in=$1 out=$2 start end
  shift 2
  start=$(date +%s%N)
  "$@" <"$in" >"$out"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

declare -A best
keep() { [ -z "${best[$1]:-}" ] || [ "$2" -lt "${best[$1]}" ] && best[$1]=$2 || true; }
gzip_file="$here/zlib/gzip-file.js"
for ((r = 0; r < rounds; r++)); do
  keep kesh "$(run_ms "$dir/logs" "$dir/kesh.gz" "$build/kesh" "$gzip_file" gzip)"
  keep gzip "$(run_ms "$dir/logs" "$dir/gzip.gz" gzip -6 -c)"
  if command -v pigz >/dev/null; then
    keep pigz "$(run_ms "$dir/logs" "$dir/pigz.gz" pigz -p 1 -6 -c)"
  fi
  keep kesh_d "$(run_ms "$dir/kesh.gz" "$dir/kesh.out" "$build/kesh" "$gzip_file" gunzip)"
  keep gzip_d "$(run_ms "$dir/kesh.gz" "$dir/gzip.out" gzip -d -c)"
done
if ! gzip -d -c "$dir/kesh.gz" | cmp -s - "$dir/logs"; then
  echo "gzip -d does not read what kesh wrote" >&2
  exit 1
fi
cmp -s "$dir/kesh.out" "$dir/logs" || { echo "kesh's gunzip output differs" >&2; exit 1; }

mib=$((size >> 20))
mbs() { awk -v b="$size" -v ms="$1" 'BEGIN { printf "%d", b / 1e6 / (ms / 1e3) }'; }
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
printf '%-30s %8d MB/s  (%d ms, %d%% of the input)\n' "createGzip level 6, $mib MiB:" \
  "$(mbs "${best[kesh]}")" "${best[kesh]}" $(( $(stat -c %s "$dir/kesh.gz") * 100 / size ))
printf '%-30s %8d MB/s  (kesh at %sx)\n' 'gzip -6:' "$(mbs "${best[gzip]}")" \
  "$(ratio_of "${best[kesh]}" "${best[gzip]}")"
if [ -n "${best[pigz]:-}" ]; then
  printf '%-30s %8d MB/s  (kesh at %sx)\n' 'pigz -p 1 -6:' "$(mbs "${best[pigz]}")" \
    "$(ratio_of "${best[kesh]}" "${best[pigz]}")"
else
  echo 'pigz -p 1 -6:                  skipped: pigz is not installed (tools/install-deps --bench)'
fi
printf '%-30s %8d MB/s  (output, %d ms)\n' "createGunzip, $mib MiB:" "$(mbs "${best[kesh_d]}")" \
  "${best[kesh_d]}"
printf '%-30s %8d MB/s  (kesh at %sx)\n' 'gzip -d:' "$(mbs "${best[gzip_d]}")" \
  "$(ratio_of "${best[kesh_d]}" "${best[gzip_d]}")"

"$build/kesh" "$here/zlib/gzip-sync.js" "$dir/logs" |
  awk -F'\t' '{ printf "%-30s %8d per second (%d bytes out)\n", "gzipSync of 4 KiB:", $1, $2 }'
idle=$("$build/kesh" -e 'console.log((process.memoryUsage().rss / 1048576).toFixed(0))')
printf '%-30s %8d MiB peak resident (%d MiB idle)\n' '1 GiB inflate, slow reader:' \
  "$("$build/kesh" "$here/zlib/slow-inflate.js" $((1 << 30)))" "$idle"
