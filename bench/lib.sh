# Helpers for the benchmark scripts.

# mean_ms RUNS COMMAND...: mean wall time of COMMAND over RUNS runs, in milliseconds.
mean_ms() {
  local runs=$1; shift
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }   # warm-up
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000 )) | awk '{ printf "%.2f", $1 / 1000 }'
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# ratio_line ROW VALUE PEER...: a line of bench/run's summary table (the format is told there).
ratio_line() {
  local row=$1 value=$2
  shift 2
  echo "RATIO $row $value $*"
}

# lowest RUNS COMMAND...: the lowest of the figures COMMAND prints over RUNS runs (for figures a
# script measures itself).
lowest() {
  local runs=$1 low="" v; shift
  for ((i = 0; i < runs; i++)); do
    v=$("$@")
    low=$(awk -v a="$v" -v b="$low" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }')
  done
  echo "$low"
}

# need_tools PATH_OR_COMMAND:PACKAGE...: installs the Debian packages of the tools not found.
need_tools() {
  local missing=() entry tool
  for entry in "$@"; do
    tool=${entry%%:*}
    if [ "${tool#/}" != "$tool" ]; then
      [ -x "$tool" ] || missing+=("${entry#*:}")
    else
      command -v "$tool" >/dev/null || missing+=("${entry#*:}")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# nginx_conf DIR PORT WORKERS: an nginx configuration answering "hello world" on 127.0.0.1:PORT,
# with its files in DIR; one worker runs without a master process.
nginx_conf() {
  local master=on
  [ "$3" -eq 1 ] && master=off
  cat <<CONF
daemon off;
master_process $master;
worker_processes $3;
pid $1/nginx.pid;
error_log $1/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 100000000;
  client_body_temp_path $1/nginx-body;
  proxy_temp_path $1/nginx-proxy;
  fastcgi_temp_path $1/nginx-fastcgi;
  uwsgi_temp_path $1/nginx-uwsgi;
  scgi_temp_path $1/nginx-scgi;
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

# start_nginx DIR CPUS WORKERS FILE: nginx with WORKERS workers on CPUS answering "hello world";
# writes its port to FILE and sets $server_pid.
start_nginx() {
  local nginx_port
  nginx_port=$(free_port)
  nginx_conf "$1" "$nginx_port" "$3" >"$1/nginx.conf"
  taskset -c "$2" /usr/sbin/nginx -p "$1" -c "$1/nginx.conf" &
  server_pid=$!
  echo "$nginx_port" >"$4"
}

# server_scratch: makes $dir, a scratch folder removed at exit, when the server of $server_pid
# (if any is left) is ended too.
server_scratch() {
  dir=$(mktemp -d)
  server_pid=""
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
        rm -rf "$dir"' EXIT
}

# stop_server: ends the server of $server_pid (nginx's workers end with their master).
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# await_server FILE: waits for a server to write its port as the first line of FILE and to accept
# connections on it; sets $port.
await_server() {
  while [ "$(wc -l <"$1")" -lt 1 ]; do sleep 0.01; done
  port=$(head -1 "$1")
  while ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.01; done
}

# wrk_rps CPUS THREADS CONNECTIONS SECONDS OUT [WRK OPTIONS...]: requests per second of wrk on
# CPUS against $port after a second of warm-up; wrk's report goes to OUT.
wrk_rps() {
  local cpus=$1 threads=$2 connections=$3 seconds=$4 out=$5
  shift 5
  taskset -c "$cpus" wrk -t"$threads" -c"$connections" -d1s "$@" "http://127.0.0.1:$port/" >/dev/null
  taskset -c "$cpus" wrk -t"$threads" -c"$connections" -d"${seconds}s" "$@" \
    "http://127.0.0.1:$port/" >"$out"
  awk '/^Requests\/sec:/ { printf "%d", $2 }' "$out"
}

# best_ms RUNS COMMAND...: the shortest wall time of COMMAND over RUNS runs, in milliseconds.
best_ms() {
  local runs=$1 best= start end ms; shift
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
