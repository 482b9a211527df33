# Child processes: spawns per second of /bin/true against the same loop of libuv spawns in C,
# and round trips per second over the message channel, against a C echo child and a C pair.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
spawns=${CHILD_SPAWNS:-2000}
pings=${CHILD_PINGS:-20000}
burst=${CHILD_BURST:-200000}
peer=$build/child_peer
kesh=$build/kesh

# best COMMAND...: the highest of the rates COMMAND prints first on its line over three runs.
best() {
  local high=0 v
  for _ in 1 2 3; do
    v=$("$@" | cut -d' ' -f1)
    if [ "$v" -gt "$high" ]; then high=$v; fi
  done
  echo "$high"
}

# fork copies the parent's page tables and makes its pages copy-on-write until the child
# has exec'd: a runtime pays more for that than a small C program.
echo "-- /bin/true, $spawns spawns one after the other (best of three)"
c=$(best "$peer" spawn "$spawns")
k=$(best "$kesh" "$here/child/spawn.js" spawn "$spawns")
ks=$(best "$kesh" "$here/child/spawn.js" spawnSync "$spawns")
echo "C (libuv):        $c spawns/s"
echo "kesh spawn:       $k spawns/s ($(ratio "$k" "$c")x C)"
echo "kesh spawnSync:   $ks spawns/s ($(ratio "$ks" "$c")x C)"

echo "-- message channel round trips (best of three)"
for mode in pingpong burst; do
  n=$pings
  [ "$mode" = burst ] && n=$burst
  cc_=$(best "$peer" ipc "$mode" "$n")
  kc=$(best "$kesh" "$here/child/ipc.js" "$mode" "$n" "$peer")
  kk=$(best "$kesh" "$here/child/ipc.js" "$mode" "$n")
  echo "$mode, $n messages:"
  echo "  C -> C echo:        $cc_ round trips/s"
  echo "  kesh -> C echo:     $kc round trips/s ($(ratio "$kc" "$cc_")x C)"
  echo "  kesh -> kesh echo:  $kk round trips/s ($(ratio "$kk" "$cc_")x C)"
done
