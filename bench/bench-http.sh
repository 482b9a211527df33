# Keep-alive HTTP on loopback: requests per second of a hello-world server and of a server that
# parses a 1 KB JSON body, the runtime against Go's net/http and nginx, each server pinned to
# one core and measured by wrk on other cores, in the same run. Each server is measured
# HTTP_ROUNDS times, in turns; the best round counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${HTTP_SECONDS:-5}
rounds=${HTTP_ROUNDS:-3}
server_cpu=${HTTP_SERVER_CPU:-1}
wrk_cpus=${HTTP_WRK_CPUS:-2,3}
connections=${HTTP_CONNECTIONS:-64}

# The load generator and the reference servers come from Debian.
need_tools wrk:wrk go:golang-go /usr/sbin/nginx:nginx-light

server_scratch

GOCACHE=$dir/go-cache GOPATH=$dir/go go build -o "$dir/server-go" "$here/http/server.go"

# start NAME MODE: starts that server on its core; sets $port and $server_pid.
start() {
  local out=$dir/port
  : >"$out"
  case $1 in
    kesh) taskset -c "$server_cpu" "$build/kesh" "$here/http/server.js" "$2" >"$out" &
      server_pid=$! ;;
    go) GOMAXPROCS=1 taskset -c "$server_cpu" "$dir/server-go" "$2" >"$out" &
      server_pid=$! ;;
    nginx) start_nginx "$dir" "$server_cpu" 1 "$out" ;;
  esac
  await_server "$out"
}

# measure NAME MODE: requests per second of one round.
measure() {
  local script=()
  [ "$2" = json ] && script=(-s "$here/http/post.lua")
  start "$1" "$2"
  wrk_rps "$wrk_cpus" 2 "$connections" "$seconds" "$dir/wrk.out" "${script[@]}"
  stop_server
}

declare -A best
for ((r = 0; r < rounds; r++)); do
  for run in kesh:hello go:hello nginx:hello kesh:json go:json; do
    v=$(measure "${run%%:*}" "${run##*:}")
    if [ -z "${best[$run]:-}" ] || [ "$v" -gt "${best[$run]}" ]; then best[$run]=$v; fi
  done
done

echo "keep-alive requests/s, server on cpu $server_cpu, wrk -t2 -c$connections on cpus $wrk_cpus," \
     "best of $rounds rounds of ${seconds}s:"
printf '  hello world  kesh:  %7d  (%sx Go, %sx nginx)\n' "${best[kesh:hello]}" \
  "$(ratio "${best[kesh:hello]}" "${best[go:hello]}")" "$(ratio "${best[kesh:hello]}" "${best[nginx:hello]}")"
printf '  hello world  Go:    %7d\n' "${best[go:hello]}"
printf '  hello world  nginx: %7d\n' "${best[nginx:hello]}"
printf '  1 KB JSON    kesh:  %7d  (%sx Go)\n' "${best[kesh:json]}" \
  "$(ratio "${best[kesh:json]}" "${best[go:json]}")"
printf '  1 KB JSON    Go:    %7d\n' "${best[go:json]}"
ratio_line http-hello "$(ratio "${best[go:hello]}" "${best[kesh:hello]}")" Go net/http, keep-alive requests/s
ratio_line http-hello "$(ratio "${best[nginx:hello]}" "${best[kesh:hello]}")" nginx, keep-alive requests/s
