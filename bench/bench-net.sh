# Loopback TCP: throughput of 1 GB in 64 KiB writes and short-lived connections accepted per
# second, the runtime against a C peer on plain blocking sockets and against Go's runtime (its
# sink and sender both Go, as the runtime's are both kesh), in the same run.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
total=${NET_BYTES:-1073741824}
chunk=65536
conns=${NET_CONNS:-10000}
peer=$build/tcp_peer
kesh=("$build/kesh" "$here/fixtures/net-peer.js")
rounds=${NET_ROUNDS:-5}

need_tools go:golang-go
go_peer=$build/tcp_peer_go
GOCACHE=$build/go-cache GOPATH=$build/go GOPROXY=off GO111MODULE=off \
  go build -o "$go_peer" "$here/tcp_peer.go"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
runs=0

# serve COMMAND...: starts a listening COMMAND that prints its port first and its figure
# last; sets $port, $server_pid and $out.
serve() {
  runs=$((runs + 1))
  out=$dir/$runs
  : >"$out"  # there before the wait below reads it
  "$@" >"$out" &
  server_pid=$!
  while [ "$(wc -l <"$out")" -lt 1 ]; do sleep 0.01; done
  port=$(head -1 "$out")
}
# figure VAR: waits for the server and stores the number on its last line in VAR.
figure() {
  wait "$server_pid"
  printf -v "$1" '%s' "$(tail -1 "$out" | awk '{ print $1 }')"
}

serve "$peer" sink;    "$peer" send "$port" "$total" "$chunk";      figure c_c
serve "$peer" sink fresh; "$peer" send "$port" "$total" "$chunk";    figure c_f
serve "$peer" sink;    "${kesh[@]}" send "$port" "$total" "$chunk"; figure k_c
serve "${kesh[@]}" sink; "$peer" send "$port" "$total" "$chunk";    figure c_k
serve "${kesh[@]}" sink; "${kesh[@]}" send "$port" "$total" "$chunk"; figure k_k
echo "throughput, $((total >> 20)) MiB in 64 KiB writes (receiver's figure, accept to end):"
echo "  C sender    -> C sink:    $c_c MB/s"
echo "  C sender    -> C sink reading into a new block each time, freed 1024 at a time:"
echo "                            $c_f MB/s  ($(ratio "$c_f" "$c_c")x C)"
echo "  kesh sender -> C sink:    $k_c MB/s  ($(ratio "$k_c" "$c_c")x C)"
echo "  C sender    -> kesh sink: $c_k MB/s  ($(ratio "$c_k" "$c_c")x C, $(ratio "$c_k" "$c_f")x C with new blocks)"
echo "  kesh sender -> kesh sink: $k_k MB/s  ($(ratio "$k_k" "$c_c")x C)"

# Go against kesh, both sides each, in turns; the ratio of each pair, and their median.
ratios=()
for ((r = 0; r < rounds; r++)); do
  serve "$go_peer" sink; "$go_peer" send "$port" "$total" "$chunk"; figure g_g
  serve "${kesh[@]}" sink; "${kesh[@]}" send "$port" "$total" "$chunk"; figure k_k
  ratios+=("$(ratio "$k_k" "$g_g")")
  echo "  round $((r + 1)): Go -> Go sink: $g_g MB/s, kesh -> kesh sink: $k_k MB/s ($(ratio "$k_k" "$g_g")x Go)"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "  kesh sender -> kesh sink against Go sender -> Go sink, median of $rounds rounds: ${median}x Go"

serve "$peer" accept "$conns";      "$peer" connect "$port" "$conns"; figure c_acc
serve "${kesh[@]}" accept "$conns"; "$peer" connect "$port" "$conns"; figure k_acc
echo "short-lived connections ($conns, one byte each, C client):"
echo "  C server:    $c_acc connections/s"
echo "  kesh server: $k_acc connections/s  ($(ratio "$k_acc" "$c_acc")x C)"
ratio_line "tcp-$((total >> 20))MiB" "$(ratio 1 "$median")" Go sender and sink, median of $rounds rounds
