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
missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v go >/dev/null || missing+=(golang-go)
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

GOCACHE=$dir/go-cache GOPATH=$dir/go go build -o "$dir/server-go" "$here/http/server.go"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

cat >"$dir/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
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
    listen 127.0.0.1:NGINX_PORT;
    location / {
      default_type text/plain;
      return 200 "hello world\n";
    }
  }
}
EOF

# start NAME MODE: starts that server on its core; sets $port and $server_pid.
start() {
  local out=$dir/port
  : >"$out"
  case $1 in
    kesh) taskset -c "$server_cpu" "$build/kesh" "$here/http/server.js" "$2" >"$out" & ;;
    go) GOMAXPROCS=1 taskset -c "$server_cpu" "$dir/server-go" "$2" >"$out" & ;;
    nginx)
      port=$(free_port)
      sed "s/NGINX_PORT/$port/" "$dir/nginx.conf" >"$dir/nginx-run.conf"
      taskset -c "$server_cpu" /usr/sbin/nginx -p "$dir" -c "$dir/nginx-run.conf" &
      echo "$port" >"$out" ;;
  esac
  server_pid=$!
  while [ "$(wc -l <"$out")" -lt 1 ]; do sleep 0.01; done
  port=$(head -1 "$out")
  # Accepting connections before the first measured request.
  while ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.01; done
}

stop() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# measure NAME MODE: requests per second of one round.
measure() {
  local script=()
  [ "$2" = json ] && script=(-s "$here/http/post.lua")
  start "$1" "$2"
  taskset -c "$wrk_cpus" wrk -t2 -c"$connections" -d1s "${script[@]}" "http://127.0.0.1:$port/" >/dev/null
  taskset -c "$wrk_cpus" wrk -t2 -c"$connections" -d"${seconds}s" "${script[@]}" \
    "http://127.0.0.1:$port/" >"$dir/wrk.out"
  stop
  awk '/^Requests\/sec:/ { printf "%d", $2 }' "$dir/wrk.out"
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
