# Buffers: conversion and copy rates, UTF-8 decoding against memcpy in the bare engine, the
# base64 codecs alone, and base64 of a 256 MB file against the coreutils tool.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

echo "-- conversions (best of five runs)"
"$build/kesh" "$here/buffers/conversions.js"

echo "-- UTF-8 decoding of ASCII text against memcpy in the bare engine (MB/s)"
paste -d ' ' <("$build/bare_engine" "$here/buffers/memcpy-bare.js") \
             <("$build/kesh" "$here/buffers/utf8-ascii.js") |
  awk '{ printf "%9d bytes: memcpy %6d (to fresh memory %6d), toString(utf8) %6d: %.2fx memcpy, %.2fx the fresh copy\n",
         $1, $2, $3, $5, $2 / $5, $3 / $5 }'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c $((256 << 20)) /dev/urandom > "$tmp/data"
base64 -w0 "$tmp/data" > "$tmp/data.b64"

echo "-- base64 codecs on 64 MiB in memory (best of five)"
"$build/base64_codecs"

# Rounds alternate the two programs so that a busy machine slows both alike.
echo "-- base64 of a 256 MB file: read, convert, write (best of five alternating rounds, ms)"
core_enc=; kesh_enc=; core_dec=; kesh_dec=
lower() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
for ((round = 0; round < 5; round++)); do
  core_enc=$(lower "$core_enc" "$(best_ms 1 sh -c 'base64 -w0 "$1" > "$2"' - "$tmp/data" "$tmp/core.b64")")
  kesh_enc=$(lower "$kesh_enc" "$(best_ms 1 "$build/kesh" "$here/buffers/base64-file.js" encode "$tmp/data" "$tmp/kesh.b64")")
  core_dec=$(lower "$core_dec" "$(best_ms 1 sh -c 'base64 -d "$1" > "$2"' - "$tmp/data.b64" "$tmp/core.dec")")
  kesh_dec=$(lower "$kesh_dec" "$(best_ms 1 "$build/kesh" "$here/buffers/base64-file.js" decode "$tmp/data.b64" "$tmp/kesh.dec")")
done
cmp -s "$tmp/kesh.b64" "$tmp/core.b64" || { echo "kesh's base64 text differs" >&2; exit 1; }
cmp -s "$tmp/kesh.dec" "$tmp/data" || { echo "kesh's decoded bytes differ" >&2; exit 1; }
echo "encode: base64 -w 0 $core_enc ms, kesh $kesh_enc ms ($(ratio "$core_enc" "$kesh_enc")x the speed of base64 -w 0)"
echo "decode: base64 -d $core_dec ms, kesh $kesh_dec ms ($(ratio "$core_dec" "$kesh_dec")x the speed of base64 -d)"
ratio_line base64-256MB "$(ratio "$kesh_enc" "$core_enc")" base64 -w 0, encoding a file
ratio_line base64-256MB "$(ratio "$kesh_dec" "$core_dec")" base64 -d, decoding a file
