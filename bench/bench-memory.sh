# Resident memory of the keep-alive hello server, the runtime's and Go's net/http in the same
# run: idle after start, during 60 s of load on one core (sampled every 10 s), 10 s after the
# load stopped, and with 10 000 idle keep-alive connections open; and the peak of kesh -e "".
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${MEMORY_SECONDS:-60}
connections=${MEMORY_IDLE_CONNECTIONS:-10000}
server_cpu=${HTTP_SERVER_CPU:-1}
wrk_cpus=${HTTP_WRK_CPUS:-2,3}

need_tools wrk:wrk go:golang-go
server_scratch
GOCACHE=$dir/go-cache GOPATH=$dir/go go build -o "$dir/server-go" "$here/http/server.go"

rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# measure NAME COMMAND...: one row of the table for the server COMMAND starts.
measure() {
  local name=$1; shift
  taskset -c "$server_cpu" "$@" >"$dir/port" &
  server_pid=$!
  await_server "$dir/port"
  sleep 1
  local idle load="" after
  idle=$(rss_mb "$server_pid")
  taskset -c "$wrk_cpus" wrk -t2 -c64 -d"${seconds}s" "http://127.0.0.1:$port/" >/dev/null &
  local wrk_pid=$!
  for ((t = 10; t <= seconds; t += 10)); do
    sleep 10
    load="$load $(rss_mb "$server_pid")"
  done
  wait "$wrk_pid"
  sleep 10
  after=$(rss_mb "$server_pid")
  local idle_conns
  idle_conns=$(python3 "$here/memory/idle_conns.py" "$port" "$connections" "$server_pid")
  stop_server
  printf '%-6s idle %6s MB | load (every 10 s)%s MB | 10 s after %6s MB | %s idle connections: %s bytes each\n' \
    "$name" "$idle" "$load" "$after" "$connections" "$(echo "$idle_conns" | awk '{ print $3 }')"
}

measure kesh "$build/kesh" "$here/http/server.js" hello
measure go "$dir/server-go" hello
peak=$(/usr/bin/time -f %M "$build/kesh" -e "" 2>&1 >/dev/null | tail -1)
echo "kesh -e \"\" peak $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MB"
