# Crypto: SHA-256 and AES through the crypto module's streams against the openssl tool on the
# same bytes in the same run, and PBKDF2 on the thread pool.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c $((256 << 20)) /dev/urandom > "$tmp/data"

echo "-- SHA-256 of a 256 MiB file (best of three, ms)"
ours=$("$build/kesh" "$here/crypto/hash-file.js" sha256 "$tmp/data")
theirs=$(openssl dgst -sha256 -r "$tmp/data" | cut -d' ' -f1)
[ "$ours" = "$theirs" ] || { echo "the digests differ" >&2; exit 1; }
tool=$(best_ms 3 openssl dgst -sha256 "$tmp/data")
kesh=$(best_ms 3 "$build/kesh" "$here/crypto/hash-file.js" sha256 "$tmp/data")
echo "openssl dgst $tool, a file stream piped into createHash $kesh: $(ratio "$tool" "$kesh")x the tool's speed"
tool_rate=$(awk -v ms="$tool" 'BEGIN { printf "%.0f", 268.435456 / ms * 1000 }')
kesh_rate=$("$build/kesh" "$here/crypto/hash-memory.js" sha256 256 "$tmp/data" 16384)
echo "in MB/s: openssl dgst $tool_rate, createHash over readSync of 16 KiB pieces $kesh_rate:" \
     "$(ratio "$kesh_rate" "$tool_rate")x"
tool_rate=$(openssl speed -evp sha256 -seconds 2 -bytes 16384 2>/dev/null |
            awk '$1 == "sha256" { v = $NF } END { sub(/k$/, "", v); printf "%.0f", v / 1000 }')
kesh_rate=$("$build/kesh" "$here/crypto/hash-memory.js" sha256 256)
echo "from memory in MB/s: openssl speed -evp sha256 $tool_rate, createHash in 1 MiB updates" \
     "$kesh_rate: $(ratio "$kesh_rate" "$tool_rate")x"

echo "-- AES-256-CBC encryption of a 256 MiB file to a file (best of three, ms)"
key=$(openssl rand -hex 32)
iv=$(openssl rand -hex 16)
openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$tmp/data" -out "$tmp/tool.enc"
"$build/kesh" "$here/crypto/cipher-file.js" aes-256-cbc "$key" "$iv" "$tmp/data" "$tmp/kesh.enc"
cmp -s "$tmp/tool.enc" "$tmp/kesh.enc" || { echo "the ciphertexts differ" >&2; exit 1; }
tool=$(best_ms 3 openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$tmp/data" -out "$tmp/tool.enc")
kesh=$(best_ms 3 "$build/kesh" "$here/crypto/cipher-file.js" aes-256-cbc "$key" "$iv" "$tmp/data" "$tmp/kesh.enc")
echo "openssl enc $tool, cipher stream $kesh: $(ratio "$tool" "$kesh")x the tool's speed"

echo "-- encryption of 256 MiB in memory through a cipher stream against openssl speed -evp (MB/s)"
for cipher in aes-256-cbc aes-128-gcm; do
  # The last figure of speed's row is its 16384-byte block rate, in kB/s.
  tool=$(openssl speed -evp "$cipher" -seconds 2 -bytes 16384 2>/dev/null |
         awk -v c="$cipher" 'tolower($1) == c { v = $NF } END { sub(/k$/, "", v); printf "%.0f", v / 1000 }')
  for write in 16384 1048576; do
    kesh=$("$build/kesh" "$here/crypto/cipher-memory.js" "$cipher" 256 "$write")
    echo "$cipher: openssl speed $tool, cipher stream in $((write / 1024)) KiB writes $kesh: $(ratio "$kesh" "$tool")x"
  done
done

echo "-- pbkdf2 (SHA-256, 10^6 iterations) on the thread pool of $(nproc) cores (best of five, ms)"
one=$(lowest 5 "$build/kesh" "$here/crypto/pbkdf2.js" 1)
four=$(lowest 5 "$build/kesh" "$here/crypto/pbkdf2.js" 4)
echo "1 request $one, 4 at once $four: 4 requests in $(ratio "$four" "$one")x the time of one," \
     "$(awk -v a="$one" -v b="$four" 'BEGIN { printf "%.2f", 4 * a / b }')x the throughput"
