# What the viewer benchmarks share (the quilt ones and the paint's), sourced
# by each with `here` set to its folder: `build`, the build they measure
# (their first argument, else the one this folder lies in), and
# quilt_bench_work NAME TITLE [FOLDER ...], which says what is measured,
# skips without Xvfb, and makes `work`, a private folder removed at exit,
# with the runtime and data folders (the runtime one as XDG_RUNTIME_DIR) and
# the folders named; then `host`, the kavhost command on that folder, and
# native_ppm CHART, the chart's native scale. Their Python takes
# percentile() from bench_stats beside them.
build="${1:-$here/..}"
case "$build" in --*) build="$here/..";; esac
build="$(cd "$build" && pwd)"
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"

quilt_bench_work() {
  local name="$1" title="$2"
  shift 2
  echo "== $title"
  if ! command -v Xvfb >/dev/null || ! command -v xvfb-run >/dev/null; then
    echo "skipped (needs Xvfb)"
    exit 0
  fi
  work="$(mktemp -d "/tmp/kav-quilt-$name-XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 -p "$work/run" "$work/data"
  local folder
  for folder in "$@"; do mkdir -m 700 -p "$work/$folder"; done
  export XDG_RUNTIME_DIR="$work/run"
  host=("$build/bin/kavhost" --config "$work/kavhost.conf" --data-dir "$work/data")
}

native_ppm() {
  "${host[@]}" --headless info "$1" |
    python3 -c 'import json, sys; print(json.loads(sys.stdin.readline())["native_ppm"])'
}
