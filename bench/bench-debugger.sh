# The cost of the debugger agent on the keep-alive hello-world HTTP benchmark: the server with no
# agent, with an agent that no client uses, and with a client connected that sets no breakpoint.
# Server pinned to one core, wrk on others; HTTP_ROUNDS rounds in turns, the best round counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${HTTP_SECONDS:-5}
rounds=${HTTP_ROUNDS:-3}
server_cpu=${HTTP_SERVER_CPU:-1}
wrk_cpus=${HTTP_WRK_CPUS:-2,3}
connections=${HTTP_CONNECTIONS:-64}

need_tools wrk:wrk
server_scratch
client_pid=""
trap '[ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
      [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
      rm -rf "$dir"' EXIT

# A debugger client that asks for the version once and then stays connected.
client() {
  python3 - "$1" <<'PY' &
import socket, sys, time
for _ in range(200):
    try:
        s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
        break
    except OSError:
        time.sleep(0.01)
body = b'{"seq":1,"type":"request","command":"version"}'
s.sendall(b"Content-Length: %d\r\n\r\n" % len(body) + body)
s.settimeout(None)
while s.recv(65536):
    pass
PY
  client_pid=$!
}

# measure MODE: requests per second of one round (none, agent or client).
measure() {
  local out=$dir/port debug_port flags=()
  : >"$out"
  debug_port=$(free_port)
  [ "$1" != none ] && flags=(--debug="$debug_port")
  taskset -c "$server_cpu" "$build/kesh" "${flags[@]}" "$here/http/server.js" hello >"$out" 2>/dev/null &
  server_pid=$!
  await_server "$out"
  [ "$1" = client ] && client "$debug_port" && sleep 0.2
  wrk_rps "$wrk_cpus" 2 "$connections" "$seconds" "$dir/wrk.out"
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null; wait "$client_pid" 2>/dev/null || true; fi
  client_pid=""
  stop_server
}

declare -A best
for ((r = 0; r < rounds; r++)); do
  for mode in none agent client; do
    v=$(measure "$mode")
    if [ -z "${best[$mode]:-}" ] || [ "$v" -gt "${best[$mode]}" ]; then best[$mode]=$v; fi
  done
done

echo "keep-alive hello world requests/s, server on cpu $server_cpu, wrk -t2 -c$connections on cpus" \
     "$wrk_cpus, best of $rounds rounds of ${seconds}s:"
printf '  no agent:              %7d\n' "${best[none]}"
printf '  agent, no client:      %7d  (%sx no agent)\n' "${best[agent]}" "$(ratio "${best[agent]}" "${best[none]}")"
printf '  agent, client, no bps: %7d  (%sx no agent)\n' "${best[client]}" "$(ratio "${best[client]}" "${best[none]}")"
