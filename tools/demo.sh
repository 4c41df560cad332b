#!/usr/bin/env bash
# The product's main job on this machine: writes the harbour chart set with
# bapmake, then drives the plug-in through kavhost as the plotter would
# (scan, info, renders at three scales in three colour schemes, the set
# quilted at each chart's scale, a pan
# sequence through the view cache, a thumbnail) and prints a summary.
# The header server is started only by the plug-in, and each kavhost run
# stops it again when it unloads the plug-in.
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
demo="$build/demo"
kavhost="$build/bin/kavhost"
bapmake="$build/bin/bapmake"
here="$(cd "$(dirname "$0")" && pwd)"

for program in "$kavhost" "$bapmake"; do
  [ -x "$program" ] || { echo "demo: $program is missing; run make build first" >&2; exit 1; }
done

trap 'echo "demo: a step failed; the messages are in $demo/kavhost.log" >&2' ERR
rm -rf "$demo"
mkdir -p "$demo/pictures" "$demo/json" "$demo/data"
# A private runtime folder for the plug-in's pipe, configuration and data
# folders of the demo's own, so nothing of the user's is touched.
export XDG_RUNTIME_DIR="$demo/run"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
host() {
  "$kavhost" --headless --config "$demo/kavhost.conf" --data-dir "$demo/data" "$@" 2>>"$demo/kavhost.log"
}

echo "demo: writing the sample chart set"
"$bapmake" harbour "$demo" >/dev/null

echo "demo: scanning $demo through the plug-in"
host scan "$demo" >"$demo/json/scan.json"
host info "$demo"/*.BAP >"$demo/json/info.json"

python3 "$here/demo/plan.py" "$demo/json/info.json" "$demo" >"$demo/json/plan.txt"

echo "demo: rendering every chart at three scales in the day, dusk and night schemes"
pids=()
while read -r chart scale ppm lat lon; do
  (
    for scheme in day dusk night; do
      name="$(basename "$chart" .BAP)_${scale}_${scheme}.png"
      host render "$chart" --center "$lat,$lon" --ppm "$ppm" --size 800x600 --scheme "$scheme" \
        -o "$demo/pictures/$name" >>"$demo/json/renders.json"
    done
  ) &
  pids+=($!)
done <"$demo/json/plan.txt"
for pid in "${pids[@]}"; do wait "$pid"; done

echo "demo: rendering the chart set as one quilt at each chart's native scale"
while read -r chart scale ppm lat lon; do
  [ "$scale" = native ] || continue
  host render "$demo" --center "$lat,$lon" --ppm "$ppm" --size 800x600 \
    -o "$demo/pictures/quilt_$(basename "$chart" .BAP).png" >>"$demo/json/quilts.json"
done <"$demo/json/plan.txt"

echo "demo: panning the harbour chart through the view cache"
pan_chart="$demo/kavel_harbour.BAP"
python3 "$here/demo/frames.py" "$demo/json/info.json" "$pan_chart" >"$demo/json/frames.txt"
host render "$pan_chart" --frames "$demo/json/frames.txt" --size 800x600 \
  -o "$demo/pictures/kavel_harbour_pan_last.png" >"$demo/json/frames.json"
host thumbnail "$pan_chart" --size 200x150 -o "$demo/pictures/kavel_harbour_thumbnail.png" \
  >"$demo/json/thumbnail.json"

python3 "$here/demo/summary.py" "$demo"
"$here/demo_shop.sh" "$build"

if pgrep -f "$build/bin/plugins/kav_pi/kavserverd" >/dev/null; then
  echo "demo: warning: a header server of this build is still running" >&2
fi
if [ -n "${DISPLAY:-}" ]; then
  echo
  echo "To look at the charts in a window: $kavhost view $demo/*.BAP"
  echo "  (drag to pan, wheel or +/- to zoom, keys 0-3 colour schemes, Page Up/Down other charts)"
fi
