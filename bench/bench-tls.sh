# TLS on loopback, with one certificate (RSA 2048) and TLS 1.2 ECDHE-RSA-AES128-GCM-SHA256 for
# every server: keep-alive HTTPS requests per second of a hello-world server and new
# connections per second (a full handshake and one request each), the runtime against Go's
# crypto/tls and nginx, each server pinned to one core and loaded by wrk on other cores; and
# the time to move TLS_BYTES (1 GiB) from a server to a client, the runtime and openssl's
# s_server (-WWW, serving a file) and s_client in each pairing. Servers are measured TLS_ROUNDS times in turns; the
# best round counts.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${TLS_SECONDS:-5}
rounds=${TLS_ROUNDS:-3}
server_cpu=${TLS_SERVER_CPU:-1}
client_cpu=${TLS_CLIENT_CPU:-2}
wrk_cpus=${TLS_WRK_CPUS:-2,3}
connections=${TLS_CONNECTIONS:-64}
bytes=${TLS_BYTES:-1073741824}
cipher=ECDHE-RSA-AES128-GCM-SHA256

need_tools wrk:wrk go:golang-go /usr/sbin/nginx:nginx-light openssl:openssl

server_scratch

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" \
  -days 2 -subj "/CN=localhost" 2>/dev/null
truncate -s "$bytes" "$dir/big"
GOCACHE=$dir/go-cache GOPATH=$dir/go go build -o "$dir/server-go" "$here/tls/server.go"

# An nginx answering "hello world" over TLS with the same settings.
nginx_tls_conf() {
  nginx_conf "$dir" "$1" 1 | sed "s|listen 127.0.0.1:$1;|listen 127.0.0.1:$1 ssl;\\
    ssl_certificate $dir/cert.pem;\\
    ssl_certificate_key $dir/key.pem;\\
    ssl_protocols TLSv1.2;\\
    ssl_ciphers $cipher;\\
    ssl_ecdh_curve prime256v1;\\
    ssl_session_tickets off;\\
    ssl_session_cache off;|"
}

# start NAME: starts that server on its core; sets $port and $server_pid.
start() {
  local out=$dir/port
  : >"$out"
  case $1 in
    kesh) taskset -c "$server_cpu" "$build/kesh" "$here/tls/https-server.js" \
            "$dir/key.pem" "$dir/cert.pem" >"$out" &
      server_pid=$! ;;
    go) GOMAXPROCS=1 taskset -c "$server_cpu" "$dir/server-go" "$dir/key.pem" "$dir/cert.pem" \
          >"$out" &
      server_pid=$! ;;
    nginx)
      local nginx_port
      nginx_port=$(free_port)
      nginx_tls_conf "$nginx_port" >"$dir/nginx.conf"
      taskset -c "$server_cpu" /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" &
      server_pid=$!
      echo "$nginx_port" >"$out" ;;
  esac
  await_server "$out"
}

# https_rps CONNECTIONS [WRK OPTIONS...]: requests per second of wrk over TLS against $port.
https_rps() {
  local c=$1
  shift
  taskset -c "$wrk_cpus" wrk -t2 -c"$c" -d1s "$@" "https://127.0.0.1:$port/" >/dev/null
  taskset -c "$wrk_cpus" wrk -t2 -c"$c" -d"${seconds}s" "$@" "https://127.0.0.1:$port/" \
    >"$dir/wrk.out"
  awk '/^Requests\/sec:/ { printf "%d", $2 }' "$dir/wrk.out"
}

# measure NAME MODE: keep-alive requests, or new connections, per second in one round.
measure() {
  start "$1"
  if [ "$2" = keepalive ]; then
    https_rps "$connections"
  else
    https_rps 16 -H "Connection: close"
  fi
  stop_server
}

declare -A best
for ((r = 0; r < rounds; r++)); do
  for run in kesh:keepalive go:keepalive nginx:keepalive kesh:handshake go:handshake \
             nginx:handshake; do
    v=$(measure "${run%%:*}" "${run##*:}")
    if [ -z "${best[$run]:-}" ] || [ "$v" -gt "${best[$run]}" ]; then best[$run]=$v; fi
  done
done

# bulk SENDER RECEIVER: milliseconds from the receiver's start to its end, $bytes moved.
bulk() {
  local out=$dir/bulk-port start end
  : >"$out"
  case $1 in
    kesh) taskset -c "$server_cpu" "$build/kesh" "$here/tls/bulk.js" send "$out" \
            "$dir/key.pem" "$dir/cert.pem" "$bytes" &
      server_pid=$! ;;
    openssl)
      # s_server -WWW answers a request for a file with its bytes and closes.
      rm -f "$dir/s_server.out"
      (cd "$dir" && exec taskset -c "$server_cpu" openssl s_server -accept 0 -naccept 1 -WWW \
         -key key.pem -cert cert.pem -tls1_2 -cipher "$cipher" >s_server.out 2>&1) &
      server_pid=$!
      # It takes one connection only: no probe of the port.
      until grep -q ACCEPT "$dir/s_server.out" 2>/dev/null; do sleep 0.01; done
      sed -n 's/.*ACCEPT .*:\([0-9]*\).*/\1/p' "$dir/s_server.out" >"$out" ;;
  esac
  if [ "$1" = openssl ]; then port=$(cat "$out"); else await_server "$out"; fi
  start=$(date +%s%N)
  case $2 in
    kesh) taskset -c "$client_cpu" "$build/kesh" "$here/tls/bulk.js" receive "$port" \
            >"$dir/received" ;;
    openssl) printf 'GET /big HTTP/1.0\r\n\r\n' |
               taskset -c "$client_cpu" openssl s_client -connect "127.0.0.1:$port" -quiet \
               -tls1_2 -cipher "$cipher" 2>/dev/null | wc -c >"$dir/received" ;;
  esac
  end=$(date +%s%N)
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  # s_server puts a short response head before the bytes.
  [ "$(cat "$dir/received")" -ge "$bytes" ] || { echo "bulk $1 -> $2: short" >&2; exit 1; }
  echo $(( (end - start) / 1000000 ))
}

declare -A fastest
for ((r = 0; r < rounds; r++)); do
  for run in openssl:openssl kesh:openssl openssl:kesh kesh:kesh; do
    v=$(bulk "${run%%:*}" "${run##*:}")
    if [ -z "${fastest[$run]:-}" ] || [ "$v" -lt "${fastest[$run]}" ]; then fastest[$run]=$v; fi
  done
done

echo "TLS 1.2 $cipher, RSA 2048; servers on cpu $server_cpu, wrk -t2 on cpus $wrk_cpus," \
     "best of $rounds rounds of ${seconds}s:"
printf '  keep-alive HTTPS requests/s (-c%d)  kesh: %7d  (%sx Go, %sx nginx)\n' "$connections" \
  "${best[kesh:keepalive]}" "$(ratio "${best[kesh:keepalive]}" "${best[go:keepalive]}")" \
  "$(ratio "${best[kesh:keepalive]}" "${best[nginx:keepalive]}")"
printf '  keep-alive HTTPS requests/s         Go:   %7d\n' "${best[go:keepalive]}"
printf '  keep-alive HTTPS requests/s         nginx: %6d\n' "${best[nginx:keepalive]}"
printf '  new connections/s (-c16)            kesh: %7d  (%sx Go, %sx nginx)\n' \
  "${best[kesh:handshake]}" "$(ratio "${best[kesh:handshake]}" "${best[go:handshake]}")" \
  "$(ratio "${best[kesh:handshake]}" "${best[nginx:handshake]}")"
printf '  new connections/s                   Go:   %7d\n' "${best[go:handshake]}"
printf '  new connections/s                   nginx: %6d\n' "${best[nginx:handshake]}"
mib=$(( bytes / 1048576 ))
for run in openssl:openssl kesh:openssl openssl:kesh kesh:kesh; do
  ms=${fastest[$run]}
  printf '  bulk %d MiB %-8s -> %-8s %6d ms  %6s MiB/s  (%sx openssl -> openssl)\n' "$mib" \
    "${run%%:*}" "${run##*:}" "$ms" "$(awk -v b="$mib" -v ms="$ms" 'BEGIN { printf "%.0f", b * 1000 / ms }')" \
    "$(ratio "${fastest[openssl:openssl]}" "$ms")"
done
