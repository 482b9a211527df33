# Secure pairs: SECUREPAIR_BYTES (1 GiB) each way between a TLS server and a client on
# loopback, the client a secure pair piped to a TCP socket against the same through a TLS
# socket. Server and client on cores of their own; the best of SECUREPAIR_ROUNDS rounds counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bytes=${SECUREPAIR_BYTES:-1073741824}
rounds=${SECUREPAIR_ROUNDS:-3}
server_cpu=${SECUREPAIR_SERVER_CPU:-1}
client_cpu=${SECUREPAIR_CLIENT_CPU:-2}

server_scratch
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" \
  -days 2 -subj "/CN=localhost" 2>/dev/null
taskset -c "$server_cpu" "$build/kesh" "$here/securepair/bulk.js" server "$dir/key.pem" \
  "$dir/cert.pem" >"$dir/port" &
server_pid=$!
await_server "$dir/port"

best() {
  local v low=""
  for ((i = 0; i < rounds; i++)); do
    v=$(taskset -c "$client_cpu" "$build/kesh" "$here/securepair/bulk.js" client "$@")
    low=$(awk -v a="$v" -v b="$low" 'BEGIN { print (b == "" || a + 0 > b + 0) ? a : b }')
  done
  echo "$low"
}

echo "-- $((bytes >> 20)) MiB through a client on loopback (MB/s, best of $rounds)"
for direction in down up; do
  socket=$(best socket "$port" "$bytes" "$direction")
  pair=$(best pair "$port" "$bytes" "$direction")
  echo "$direction: TLS socket $socket, secure pair $pair: $(ratio "$pair" "$socket")x"
done
stop_server
