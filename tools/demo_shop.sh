#!/usr/bin/env bash
# The shop part of the demo: publishes the demo's sample charts as a chart
# set on the loopback vendor service (index, one zip archive per chart, a
# thumbnail), lets `kavhost shop` log in, refresh and install the set into
# BUILD/demo/installed/, then scans and draws the installed charts through
# the plug-in. Runs under Xvfb when there is no display. Expects tools/demo.sh
# to have written the sample charts into BUILD/demo.
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
demo="$build/demo"
shop="$demo/shop"
installed="$demo/installed"
kavhost="$build/bin/kavhost"
here="$(cd "$(dirname "$0")" && pwd)"
service_script="$here/../tests/vendor_service/vendor_service.py"
sku="KAV-HARBOUR"
code="HARBOUR"
user="demo@example.org"

charts=("$demo"/*.BAP)
[ -e "${charts[0]}" ] || { echo "demo shop: no sample charts in $demo; run tools/demo.sh" >&2; exit 1; }

rm -rf "$shop" "$installed"
mkdir -p "$shop/files/sets/$code" "$shop/files/kav" "$shop/work" "$shop/data" "$installed"
export XDG_RUNTIME_DIR="$demo/run"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

echo "demo shop: packing the sample charts as chart set $code"
python3 - "$shop/files/sets/$code" "${charts[@]}" <<'PY'
import os, sys, zipfile
target, charts = sys.argv[1], sys.argv[2:]
entries = []
for chart in sorted(charts):
    stem = os.path.splitext(os.path.basename(chart))[0]
    with zipfile.ZipFile(os.path.join(target, stem + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.write(chart, stem + ".BAP")
    entries.append("<chart><title>%s</title><raster_edition>1</raster_edition>"
                   "<x_quorel_bzb_name>%s.zip</x_quorel_bzb_name></chart>" % (stem, stem))
with open(os.path.join(target, "index.xml"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<charts>\n%s\n</charts>\n' % "\n".join(entries))
PY
"$kavhost" --headless --config "$shop/kavhost.conf" --data-dir "$shop/data" thumbnail "${charts[0]}" \
  --size 160x120 -o "$shop/files/kav/$sku.png" >/dev/null 2>>"$shop/kavhost.log"

echo "demo shop: starting the loopback vendor service"
coproc SERVICE { exec python3 "$service_script" --workdir "$shop/work" --dir "$shop/files"; }
service_pid=$SERVICE_PID
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
read -r -t 60 ready <&"${SERVICE[0]}"
https_port="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["https_port"])' "$ready")"
http_port="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["http_port"])' "$ready")"
ca_bundle="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["ca_bundle"])' "$ready")"

api_key="0123456789abcdef0123456789abcdef01234567"
password="harbour pilot"
printf '%s\n' "$password" >"$shop/password.txt"
chmod 600 "$shop/password.txt"
cat >"$shop/work/account.json" <<JSON
{"email": "$user", "password": "$password", "api_key": "$api_key", "app_id": "30000",
 "products": [{"sku": "$sku", "name": "Kavel Harbour and Approaches",
               "maplib": {"code": "$code", "basedir": "{https}/sets/$code/",
                          "index": "{https}/sets/$code/index.xml"}}]}
JSON
cat >"$shop/kavhost.conf" <<CONF
[PlugIns/kav_pi]
AccountServiceURL=https://127.0.0.1:$https_port/GetAccount_v2.xml
ThumbnailServerURL=http://127.0.0.1:$http_port
APIKey=$api_key
CABundle=$ca_bundle
CONF

shop_run=("$kavhost" --config "$shop/kavhost.conf" --data-dir "$shop/data" shop --user "$user"
          --password-file "$shop/password.txt" --refresh --select "$sku" --install
          --choose-dir "$installed" --screenshot "$demo/pictures/shop_page_installed.png")
echo "demo shop: logging in, refreshing and installing $sku into $installed"
if [ -n "${DISPLAY:-}" ]; then
  "${shop_run[@]}" >"$demo/json/shop.json" 2>>"$shop/kavhost.log"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "${shop_run[@]}" >"$demo/json/shop.json" 2>>"$shop/kavhost.log"
fi

echo "demo shop: scanning and drawing the installed charts"
host() {
  "$kavhost" --headless --config "$shop/kavhost.conf" --data-dir "$shop/data" "$@" 2>>"$shop/kavhost.log"
}
host scan "$installed/$code" >"$demo/json/installed_scan.json"
host info "$installed/$code"/*.BAP >"$demo/json/installed_info.json"
python3 "$here/demo/plan.py" "$demo/json/installed_info.json" "$demo" | grep " native " |
  while read -r chart scale ppm lat lon; do
    host render "$chart" --center "$lat,$lon" --ppm "$ppm" --size 800x600 \
      -o "$demo/pictures/installed_$(basename "$chart" .BAP)_$scale.png" >/dev/null
  done

python3 - "$demo" "$sku" <<'PY'
import json, os, sys
demo, sku = sys.argv[1], sys.argv[2]
lines = [json.loads(l) for l in open(os.path.join(demo, "json", "shop.json"))]
boxes = [l["text"] for l in lines if l.get("type") == "messagebox"]
sets = [l for l in lines if l.get("type") == "chartset" and l.get("sku") == sku]
scan = [json.loads(l) for l in open(os.path.join(demo, "json", "installed_scan.json"))]
found = sum(1 for l in scan if "path" in l and l.get("init") == 0)
pictures = sorted(p for p in os.listdir(os.path.join(demo, "pictures")) if p.startswith("installed_"))
print("demo shop: message boxes:", "; ".join(boxes) or "none")
if sets:
    s = sets[0]
    print("demo shop: %s is %s (%s), charts in %s" % (sku, s["statusText"], s["status"], s["chartDir"]))
print("demo shop: the host's scan of the installed set opened %d chart(s)" % found)
print("demo shop: drawn: %s" % ", ".join(pictures))
print("demo shop: the shop page: %s" % os.path.join(demo, "pictures", "shop_page_installed.png"))
if not sets or sets[0]["status"] != 2 or not pictures:
    sys.exit("demo shop: the chart set was not installed and drawn")
PY
