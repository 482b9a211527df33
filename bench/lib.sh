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
