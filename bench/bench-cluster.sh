# Keep-alive HTTP hello world served by 1, 2 and 4 cluster workers (round-robin and shared
# handles) against nginx with as many workers and the server without cluster, the servers on
# CLUSTER_SERVER_CPUS (4 cores) and wrk on other cores, in the same run. Each server is
# measured CLUSTER_ROUNDS times, in turns; the best round counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${CLUSTER_SECONDS:-5}
rounds=${CLUSTER_ROUNDS:-3}
server_cpus=${CLUSTER_SERVER_CPUS:-1-4}
wrk_cpus=${CLUSTER_WRK_CPUS:-5-10}
wrk_threads=${CLUSTER_WRK_THREADS:-6}
connections=${CLUSTER_CONNECTIONS:-128}

# The load generator and the reference server come from Debian.
need_tools wrk:wrk /usr/sbin/nginx:nginx-light

server_scratch

# start NAME WORKERS: starts that server on the server cores; sets $port and $server_pid.
start() {
  local out=$dir/port
  : >"$out"
  case $1 in
    plain) taskset -c "$server_cpus" "$build/kesh" "$here/http/server.js" hello >"$out" &
      server_pid=$! ;;
    rr|none)
      # The workers end with their master.
      KESH_CLUSTER_SCHED_POLICY=$1 taskset -c "$server_cpus" \
        "$build/kesh" "$here/http/cluster-server.js" "$2" >"$out" &
      server_pid=$! ;;
    nginx) start_nginx "$dir" "$server_cpus" "$2" "$out" ;;
  esac
  await_server "$out"
}

# measure NAME WORKERS: requests per second of one round.
measure() {
  start "$1" "$2"
  wrk_rps "$wrk_cpus" "$wrk_threads" "$connections" "$seconds" "$dir/wrk.out"
  stop_server
}

declare -A best
for ((r = 0; r < rounds; r++)); do
  for run in plain:1 rr:1 rr:2 rr:4 none:4 nginx:1 nginx:2 nginx:4; do
    v=$(measure "${run%%:*}" "${run##*:}")
    if [ -z "${best[$run]:-}" ] || [ "$v" -gt "${best[$run]}" ]; then best[$run]=$v; fi
  done
done

echo "keep-alive hello world requests/s, servers on cpus $server_cpus," \
     "wrk -t$wrk_threads -c$connections on cpus $wrk_cpus, best of $rounds rounds of ${seconds}s:"
printf '  no cluster (one process): %7d\n' "${best[plain:1]}"
for n in 1 2 4; do
  printf '  %d worker(s)  kesh round-robin: %7d  (%sx 1 worker, %sx nginx)   nginx: %7d\n' "$n" \
    "${best[rr:$n]}" "$(ratio "${best[rr:$n]}" "${best[rr:1]}")" \
    "$(ratio "${best[rr:$n]}" "${best[nginx:$n]}")" "${best[nginx:$n]}"
done
printf '  4 workers  kesh shared handles: %7d  (%sx 1 worker, %sx nginx)\n' "${best[none:4]}" \
  "$(ratio "${best[none:4]}" "${best[rr:1]}")" "$(ratio "${best[none:4]}" "${best[nginx:4]}")"
