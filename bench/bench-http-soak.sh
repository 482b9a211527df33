# The HTTP soak: SOAK_CONNECTIONS connections (20000 by default, 64 at a time) of pipelined
# requests, half of them followed by malformed bytes, against the runtime's server on
# loopback. Prints requests answered and lost, and the server's descriptors and RSS before
# and after.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp)
"$build/kesh" "$here/http/soak-server.js" >"$out" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null; wait $server_pid 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
python3 "$here/http/soak.py" "$server_pid" "$(head -1 "$out")" "${SOAK_CONNECTIONS:-20000}" 64
