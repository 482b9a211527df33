# Loopback UDP: datagrams per second sent, datagrams per second a receiver keeps up with under
# a flood, and one-at-a-time round trips per second; the runtime against a C peer on plain
# blocking sockets, in the same run.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
count=${DGRAM_COUNT:-200000}
size=64
trips=${DGRAM_TRIPS:-20000}
peer=$build/udp_peer
kesh=("$build/kesh" "$here/fixtures/dgram-peer.js")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
runs=0

# serve COMMAND...: starts a bound COMMAND that prints its port first and its figure last;
# sets $port, $server_pid and $out.
serve() {
  runs=$((runs + 1))
  out=$dir/$runs
  "$@" >"$out" &
  server_pid=$!
  while [ "$(wc -l <"$out")" -lt 1 ]; do sleep 0.01; done
  port=$(head -1 "$out")
}
# first_number FILE: the number that starts the last line of FILE.
last_number() { tail -1 "$1" | awk '{ print $1 }'; }

# flood VAR_SENT VAR_RECEIVED SINK... -- SENDER...: the sender's rate and the sink's rate.
flood() {
  local sent_var=$1 received_var=$2; shift 2
  local sink=() sender=()
  while [ "$1" != "--" ]; do sink+=("$1"); shift; done
  shift
  sender=("$@")
  serve "${sink[@]}"
  "${sender[@]}" "$port" "$count" "$size" >"$dir/sender" &
  local sender_pid=$!
  wait "$server_pid"
  kill "$sender_pid" 2>/dev/null || true
  wait "$sender_pid" 2>/dev/null || true
  printf -v "$sent_var" '%s' "$(head -1 "$dir/sender" | awk '{ print $1 }')"
  printf -v "$received_var" '%s' "$(last_number "$out")"
  received_counts+=("$(tail -1 "$out" | sed 's/.*received \([0-9]*\).*/\1/')")
}
received_counts=()

flood c_sent c_recv "$peer" sink -- "$peer" send
flood k_sent _ "$peer" sink -- "${kesh[@]}" send
flood _ k_recv "${kesh[@]}" sink -- "$peer" send
echo "sending $count datagrams of $size bytes as fast as the sender can:"
echo "  C sender:    $c_sent datagrams/s"
echo "  kesh sender: $k_sent datagrams/s  ($(ratio "$k_sent" "$c_sent")x C)"
echo "receiving a C sender's flood (datagrams the kernel drops do not count):"
echo "  C receiver:    $c_recv datagrams/s (received ${received_counts[0]} of $count)"
echo "  kesh receiver: $k_recv datagrams/s (received ${received_counts[2]} of $count)  ($(ratio "$k_recv" "$c_recv")x C)"

serve "$peer" echo; c_c=$("$peer" ping "$port" "$trips" | awk '{ print $1 }'); wait "$server_pid"
serve "${kesh[@]}" echo; c_k=$("$peer" ping "$port" "$trips" | awk '{ print $1 }'); wait "$server_pid"
serve "$peer" echo; k_c=$("${kesh[@]}" ping "$port" "$trips" | awk '{ print $1 }'); wait "$server_pid"
echo "round trips of 32 bytes, one at a time ($trips):"
echo "  C client    -> C echo:    $c_c round trips/s"
echo "  C client    -> kesh echo: $c_k round trips/s  ($(ratio "$c_k" "$c_c")x C)"
echo "  kesh client -> C echo:    $k_c round trips/s  ($(ratio "$k_c" "$c_c")x C)"
