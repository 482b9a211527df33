# Hot paths of the script library (format, inspect, emit, URL and query-string parsing) in
# kesh, against the same library sources and cases run by the bare engine: the runtime
# must add nothing to pure script.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../lib
bundle=$(mktemp --suffix=.js)
trap 'rm -f "$bundle"' EXIT

# A minimal module system over the pure-script modules, then the cases.
{
  echo 'var __sources = {};'
  for m in util events punycode querystring _whatwg_url url; do
    echo "__sources['$m'] = function(exports, require, module) {"
    cat "$lib/$m.js"
    echo '};'
  done
  cat <<'JS'
// What the modules ask of the process here: inspection asks the value-state binding of every
// object whether it is a proxy, which a plain object never is.
var process = {
  env: {}, platform: 'linux',
  binding: function() { return { proxyTarget: function() {}, promiseState: function() {} }; }
};
var __cache = {};
function require(id) {
  if (__cache[id]) return __cache[id].exports;
  var module = __cache[id] = { exports: {} };
  __sources[id](module.exports, require, module);
  return module.exports;
}
JS
  cat "$here/libcore/cases.js"
} > "$bundle"

kesh_out=$("$build/kesh" "$here/libcore/cases.js")
bare_out=$("$build/bare_engine" "$bundle")

printf '%-32s %14s %14s %8s\n' 'operations per second' kesh 'bare engine' kesh/bare
paste <(echo "$kesh_out") <(echo "$bare_out") |
  awk -F'\t' '{ printf "%-32s %14d %14d %8.2f\n", $1, $2, $4, $2 / $4 }'
