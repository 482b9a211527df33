# The price of async context: keep-alive HTTP hello world requests per second with no
# AsyncLocalStorage and with one whose run() wraps every request (wrk on other cores, best of
# ASYNC_ROUNDS rounds in turns), the instructions per request of both (callgrind, which a loaded
# machine does not change: the server's whole run for two request counts, the difference divided
# by the difference of the counts), and the time of new Error().stack in the main context (the
# runtime's stack with readable names and the preparer's hook) against a vm context, whose
# Error keeps the engine's own stack.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
seconds=${ASYNC_SECONDS:-5}
rounds=${ASYNC_ROUNDS:-3}
server_cpu=${HTTP_SERVER_CPU:-1}
wrk_cpus=${HTTP_WRK_CPUS:-2,3}
connections=${HTTP_CONNECTIONS:-64}

need_tools wrk:wrk valgrind:valgrind python3:python3
server_scratch

measure() {
  local out=$dir/port
  : >"$out"
  taskset -c "$server_cpu" "$build/kesh" "$here/http/server.js" "$1" >"$out" &
  server_pid=$!
  await_server "$out"
  wrk_rps "$wrk_cpus" 2 "$connections" "$seconds" "$dir/wrk.out"
  stop_server
}

declare -A best
for ((r = 0; r < rounds; r++)); do
  for mode in hello hello-als; do
    v=$(measure "$mode")
    if [ -z "${best[$mode]:-}" ] || [ "$v" -gt "${best[$mode]}" ]; then best[$mode]=$v; fi
  done
done
echo "keep-alive hello world requests/s, server on cpu $server_cpu, best of $rounds rounds of ${seconds}s:"
printf '  no AsyncLocalStorage:               %7d\n' "${best[hello]}"
printf '  AsyncLocalStorage.run per request:  %7d  (%sx)\n' "${best[hello-als]}" \
  "$(ratio "${best[hello-als]}" "${best[hello]}")"

# server_instructions MODE COUNT: instructions of the server's run that answers COUNT requests.
server_instructions() {
  local out=$dir/port-cg
  : >"$out"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/kesh" "$here/http/server.js" \
    "$1" "$2" >"$out" 2>"$dir/callgrind.err" &
  server_pid=$!
  await_server "$out"
  python3 "$here/http/keepalive.py" "$port" "$2"
  wait "$server_pid"
  server_pid=""
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/callgrind.err"
}

few=${ASYNC_CG_FEW:-300}
many=${ASYNC_CG_MANY:-1300}
declare -A per_request
for mode in hello hello-als; do
  low=$(server_instructions "$mode" "$few")
  high=$(server_instructions "$mode" "$many")
  per_request[$mode]=$(( (high - low) / (many - few) ))
done
echo "instructions per keep-alive hello world request (callgrind, $few and $many requests):"
printf '  no AsyncLocalStorage:               %7d\n' "${per_request[hello]}"
printf '  AsyncLocalStorage.run per request:  %7d  (%sx the work)\n' "${per_request[hello-als]}" \
  "$(ratio "${per_request[hello-als]}" "${per_request[hello]}")"

stack_ns() {
  "$build/kesh" -e '
    var vm = require("vm");
    var code = "(function(n) { var t = process.hrtime(); for (var i = 0; i < n; i++) new Error(\"x\").stack;" +
               " t = process.hrtime(t); return (t[0] * 1e9 + t[1]) / n; })";
    var main = vm.runInThisContext(code);
    var bare = vm.runInNewContext(code, { process: process });
    main(20000); bare(20000);
    console.log(process.argv[1] === "main" ? main(200000).toFixed(0) : bare(200000).toFixed(0));
  ' "$1"
}
main=$(lowest 5 stack_ns main)
bare=$(lowest 5 stack_ns bare)
echo "new Error().stack, best of 5 runs of 200000:"
printf '  runtime stack (names, limit, preparer hook): %6d ns\n' "$main"
printf '  engine stack (vm context):                   %6d ns  (%sx)\n' "$bare" "$(ratio "$main" "$bare")"
