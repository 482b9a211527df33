# Keep-alive HTTP hello world served by 1, 2 and 4 cluster workers (round-robin and shared
# handles) against nginx with as many workers and the server without cluster, the servers on CLUSTER_SERVER_CPUS (4 cores)
# and wrk on other cores, in the same run. Each server is measured CLUSTER_ROUNDS times, in
# turns; the best round counts.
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
missing=()
command -v wrk >/dev/null || missing+=(wrk)
[ -x /usr/sbin/nginx ] || missing+=(nginx-light)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

dir=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# nginx_conf WORKERS PORT
nginx_conf() {
  cat <<CONF
daemon off;
worker_processes $1;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 100000000;
  client_body_temp_path $dir/nginx-body;
  proxy_temp_path $dir/nginx-proxy;
  fastcgi_temp_path $dir/nginx-fastcgi;
  uwsgi_temp_path $dir/nginx-uwsgi;
  scgi_temp_path $dir/nginx-scgi;
  server {
    listen 127.0.0.1:$2;
    location / {
      default_type text/plain;
      return 200 "hello world\n";
    }
  }
}
CONF
}

# start NAME WORKERS: starts that server on the server cores; sets $port and $server_pid.
start() {
  local out=$dir/port
  : >"$out"
  case $1 in
    plain) taskset -c "$server_cpus" "$build/kesh" "$here/http/server.js" hello >"$out" & ;;
    rr|none)
      KESH_CLUSTER_SCHED_POLICY=$1 taskset -c "$server_cpus" \
        "$build/kesh" "$here/http/cluster-server.js" "$2" >"$out" & ;;
    nginx)
      port=$(free_port)
      nginx_conf "$2" "$port" >"$dir/nginx.conf"
      taskset -c "$server_cpus" /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" &
      echo "$port" >"$out" ;;
  esac
  server_pid=$!
  while [ "$(wc -l <"$out")" -lt 1 ]; do sleep 0.01; done
  port=$(head -1 "$out")
  # Accepting connections before the first measured request.
  while ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.01; done
}

# The master's workers end with it; nginx's workers end with their master on SIGTERM.
stop() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# measure NAME WORKERS: requests per second of one round.
measure() {
  start "$1" "$2"
  taskset -c "$wrk_cpus" wrk -t"$wrk_threads" -c"$connections" -d1s "http://127.0.0.1:$port/" >/dev/null
  taskset -c "$wrk_cpus" wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" \
    "http://127.0.0.1:$port/" >"$dir/wrk.out"
  stop
  awk '/^Requests\/sec:/ { printf "%d", $2 }' "$dir/wrk.out"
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
