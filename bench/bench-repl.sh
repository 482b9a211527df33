# The interactive loop on a pseudo-terminal: start-up to the first prompt against `kesh -e ""`,
# and the time from typing a key to its echo by the line editor.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
read -r prompt empty < <(python3 "$here/repl_timing.py" "$build/kesh" startup "${RUNS:-20}")
{ read -r median p90; read -r tty_median tty_p90; } < <(python3 "$here/repl_timing.py" "$build/kesh" echo "${KEYS:-500}")
echo "kesh -e \"\":                      $empty ms"
echo "kesh to its first prompt:        $prompt ms  ($(ratio "$prompt" "$empty")x -e \"\")"
echo "one key echoed in the editor:    $median us median, $p90 us at the 90th percentile"
echo "the terminal's own echo (cat):   $tty_median us median, $tty_p90 us at the 90th percentile"
