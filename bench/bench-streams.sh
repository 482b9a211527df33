# Timers and immediates created and fired per second, a Readable -> Transform -> Writable
# pipeline moving 1 GiB of 64 KiB buffers against the same byte work in the bare engine, and
# the script cost of one read and write on a socket.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

"$build/kesh" "$here/streams/timers.js" |
  awk -F'\t' '{ printf "%-28s %10d per second\n", $1 ":", $2 }'
kesh=$("$build/kesh" "$here/streams/pipeline.js" | cut -f2)
bare=$("$build/bare_engine" "$here/streams/pipeline-bare.js" | cut -f2)
printf '%-28s %10d MB/s\n' 'stream pipeline, 1 GiB:' "$kesh"
printf '%-28s %10d MB/s  (pipeline at %sx)\n' 'bare engine copy loop:' "$bare" "$(ratio "$kesh" "$bare")"
"$build/kesh" "$here/streams/socket-round.js" |
  awk -F'\t' '{ printf "%-28s %10d ns per round\n", $1 ":", $2 }'
