#!/usr/bin/env bash
# Opens glmr-mansion's atlas of the starter mansion (with one more room, unreachable,
# whose text holds a script element) in headless Chromium: the page as the browser
# builds it has one section per named room, every link on it (the exits, the plan's
# rooms, the way back) leads to an element of the page, the script shows as text,
# and a screenshot of it is not blank. Exit status 77 (a skipped test) when chromium,
# Graphviz or ImageMagick is missing.
set -euo pipefail
tool=$1 source=$2 shot=$3
for program in chromium dot convert; do
  if ! command -v "$program" >/dev/null; then
    echo "Skipped: $program is not installed (Debian: apt-get install chromium graphviz imagemagick)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A fresh profile for each run, no sandbox (the tests run as root), every run bounded.
browse() {
  timeout 90 chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
    --user-data-dir="$work/profile-$1" "${@:2}" 2>"$work/chromium-$1.log"
}

cp "$source/mansion/starter.txt" "$work/m.txt"
printf '[room 30]\nname = Script <Room> & Co\nline = <script>document.title="taken"</script> & <b>bold</b>\nsouth = 1\n' \
  >>"$work/m.txt"
mkdir "$work/m"
"$tool" import "$work/m.txt" "$work/m" >/dev/null 2>&1 || fail "import"
"$tool" atlas "$work/m" "$work/atlas.html" 2>"$work/atlas.log" || fail "atlas: $(cat "$work/atlas.log")"
named=$(sed -n 's/^Wrote .*: \([0-9]*\) rooms and .*/\1/p' "$work/atlas.log")
[ "$named" = 24 ] || fail "named rooms: $named"

# Nothing from the network and no script of its own.
grep -o 'https\?://[^" ]*' "$work/atlas.html" | grep -v '^http://www.w3.org/' && fail "the page names the network"
grep -qi '<script' "$work/atlas.html" && fail "the page holds a script element"

# The probe: a copy of the page with a script that reads the DOM and writes its findings.
cat >"$work/probe.js" <<'PROBE'
const seen = {}, bad = [];
seen.sections = document.querySelectorAll("section.room").length;
seen.planLinks = document.querySelectorAll("#plan svg a").length;
let links = 0;
for (const a of document.querySelectorAll("a")) {
  const to = a.getAttribute("href") || a.getAttributeNS("http://www.w3.org/1999/xlink", "href");
  if (!to) continue;
  ++links;
  if (!to.startsWith("#") || !document.getElementById(to.slice(1))) bad.push(to);
}
seen.links = links;
seen.bad = bad.join(" ");
const room = document.getElementById("room-30");
seen.shown = room.querySelector("pre").textContent.includes('<script>document.title="taken"</' + 'script> & <b>bold</b>');
seen.heading = room.querySelector("h2").textContent;
seen.elements = room.querySelectorAll("pre script, pre b").length;
seen.title = document.title;
const out = document.createElement("pre");
out.id = "probe";
out.textContent = JSON.stringify(seen);
document.body.appendChild(out);
PROBE
sed 's#</body>#<script src="probe.js"></script></body>#' "$work/atlas.html" >"$work/probe.html"
browse dom --dump-dom "file://$work/probe.html" >"$work/dom.html" || fail "chromium --dump-dom: $(tail -5 "$work/chromium-dom.log")"
probe=$(grep -o '<pre id="probe">.*</pre>' "$work/dom.html" | sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g; s/&quot;/"/g') ||
  fail "no probe result in the DOM"
echo "$probe"
for want in '"sections":24,' '"planLinks":24,' '"bad":"",' '"shown":true,' '"heading":"Room 30: Script <Room> & Co",' \
  '"elements":0,' '"title":"Gloomry Mansion: the atlas"'; do
  [[ $probe == *"$want"* ]] || fail "expected $want"
done
links=$(sed 's/.*"links":\([0-9]*\),.*/\1/' <<<"$probe")
((links > 24 + 24)) || fail "only $links links"

# The screenshot: many colours (the screens' 16 and the plan's), not one blank field.
browse shot --window-size=1280,2400 --screenshot="$shot" "file://$work/atlas.html" >/dev/null ||
  fail "chromium --screenshot: $(tail -5 "$work/chromium-shot.log")"
colours=$(convert "$shot" -format '%k' info:)
deviation=$(convert "$shot" -colorspace Gray -format '%[fx:int(1000*standard_deviation)]' info:)
echo "Screenshot $shot: 1280x2400, $colours colours, grey deviation $deviation/1000"
((colours > 16)) || fail "the screenshot has $colours colours"
((deviation > 50)) || fail "the screenshot is nearly blank (deviation $deviation/1000)"
