#!/usr/bin/env bash
# kavhost's chart commands timed as a user runs them: whole-chart decoding
# against gdal_translate on the largest public chart (KAV_REAL_CHARTS),
# a scan of 1000 small generated charts, and whole renders against cached
# pans of a 1920 x 1080 view (--frames).
# Usage: chart_commands_bench.sh [BUILD_DIR]; run from BUILD/bench it finds its build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/..}"
case "$build" in --*) build="$here/..";; esac
build="$(cd "$build" && pwd)"
kavhost="$build/bin/kavhost"
bapmake="$build/bin/bapmake"
work="$(mktemp -d /tmp/kav-chart-cmd-bench-XXXXXX)"
mkdir -p "$work/run" "$work/data"
export XDG_RUNTIME_DIR="$work/run"
# A warm header server under the default pipe name, as the plotter has once
# its first chart is open: the plug-in finds it instead of starting its own
# (and orders it to stop when kavhost exits, so every timed run gets one).
server=""
socket="$XDG_RUNTIME_DIR/kav/mykavpipe"
# Runs the command until it succeeds, for ten seconds at the most.
within_ten_seconds() {
  local deadline=$((SECONDS + 10))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.01
  done
}
server_gone() { [ -z "$server" ] || ! kill -0 "$server" 2>/dev/null; }
listening() {
  [ -S "$socket" ] && python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
s.connect(sys.argv[1])' "$socket" 2>/dev/null
}
# The server of the run before stops when its kavhost exits; the new one is
# used once it accepts connections.
warm_server() {
  within_ten_seconds server_gone || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  "$build/bin/plugins/kav_pi/kavserverd" &
  server=$!
  within_ten_seconds listening || { echo "kavserverd does not listen on $socket" >&2; exit 1; }
}
trap 'rm -rf "$work"; [ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
host() { "$kavhost" --headless --data-dir "$work/data" "$@" 2>>"$work/stderr.txt"; }
now() { date +%s.%N; }
field() { sed -n "s/.*\"$1\":\([0-9.e+-]*\).*/\1/p"; }

echo "== whole-chart decode: kavhost bits against gdal_translate"
if [ -z "${KAV_REAL_CHARTS:-}" ] || ! command -v gdal_translate >/dev/null; then
  echo "skipped (needs KAV_REAL_CHARTS and gdal_translate)"
else
  chart="$(ls -S "$KAV_REAL_CHARTS"/*.BAP | head -1)"
  info="$(host info --header-only "$chart")"
  w="$(echo "$info" | field width)"; h="$(echo "$info" | field height)"
  # Medians of runs in turn, each kavhost run with a warm server of its own.
  ours=(); bits=(); gdal=()
  for run in 1 2 3 4 5; do
    warm_server
    t0="$(now)"; host bits "$chart" --rect "0,0,$w,$h" --scheme rgb -o "$work/ours.raw" >"$work/bits.json"; t1="$(now)"
    ours+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    bits+=("$(field ms <"$work/bits.json")")
    if [ "$run" -le 3 ]; then
      gdal_translate -q -of ENVI -co INTERLEAVE=BIP -expand rgb "${chart%.BAP}.KAP" "$work/gdal.raw" >/dev/null 2>&1
      gdal+=("$(awk -v b="$t1" -v c="$(now)" 'BEGIN { print c - b }')")
    fi
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  same="differ"; cmp -s "$work/ours.raw" "$work/gdal.raw" && same="identical"
  awk -v a="$(median "${ours[@]}")" -v d="$(median "${bits[@]}")" -v g="$(median "${gdal[@]}")" \
    -v n="$(basename "$chart")" -v w="$w" -v h="$h" -v s="$same" \
    'BEGIN { printf "%s %dx%d: kavhost bits %.3f s (whole process, of it GetChartBits %.0f ms; median of 5), gdal_translate %.3f s (median of 3): %.1fx faster, bytes %s\n", n, w, h, a, d, g, g / a, s }'
fi

echo "== kavhost scan of 1000 small generated charts"
mkdir -p "$work/set"
for i in $(seq 1 1000); do
  "$bapmake" sample "$work/set/c$(printf %04d "$i").BAP" --width 64 --height 48 --name "C$i" >/dev/null
done
warm_server
host scan "$work/set" | tail -1

echo "== render 1920x1080 (--frames): whole renders against cached pans"
"$bapmake" sample "$work/large.BAP" --width 8000 --height 6000 --north 51 --south 50 --west -5 --east -3 >/dev/null
ppm="$(host info "$work/large.BAP" | field native_ppm)"
for factor in 0.5 1 2 4 8 16; do
  step="$(awk -v f="$factor" 'BEGIN { print 4 * (f < 1 ? 1 : f) }')"
  # Pans: 30 frames moving right and down by whole multiples of the factor.
  # The same views with a view scale that changes by a millionth every
  # other frame: the picture's scale stays, the cache does not.
  pix=""
  for k in $(seq 0 30); do
    pix+="$(awk -v k="$k" -v s="$step" 'BEGIN { printf "%.2f %.2f", 3000.25 + k*s, 2500.25 + k*s/2 }')"$'\n'
  done
  printf '%s' "$pix" | host tolatlon "$work/large.BAP" >"$work/centres.txt"
  # Both start with a view at twice the factor over the middle of the path,
  # which brings every row the frames use into the row cache; the first two
  # frames are left out of the means.
  warm="$(sed -n 16p "$work/centres.txt" | awk -v p="$ppm" -v f="$factor" '{ printf "%s %s %.12g", $1, $2, p / (2 * f) }')"
  { echo "$warm"; awk -v p="$ppm" -v f="$factor" '{ printf "%s %s %.12g\n", $1, $2, p / f }' "$work/centres.txt"; } >"$work/pan.txt"
  { echo "$warm"; awk -v p="$ppm" -v f="$factor" '{ printf "%s %s %.12g\n", $1, $2, p / f * (1 + 1e-6 * (NR % 2)) }' "$work/centres.txt"; } >"$work/whole.txt"
  pan_ms="$(host render "$work/large.BAP" --size 1920x1080 --frames "$work/pan.txt" | field ms | tail -n +3 | awk '{ s += $1 } END { printf "%.2f", s / NR }')"
  whole_ms="$(host render "$work/large.BAP" --size 1920x1080 --frames "$work/whole.txt" | field ms | tail -n +3 | awk '{ s += $1 } END { printf "%.2f", s / NR }')"
  awk -v f="$factor" -v p="$pan_ms" -v w="$whole_ms" \
    'BEGIN { printf "factor %-4s whole %8.2f ms   pan %8.2f ms   pan/whole %.3f\n", f, w, p, p / w }'
done
