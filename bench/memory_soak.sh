#!/usr/bin/env bash
# Resident memory over a long scripted session: the demo service and the client on a virtual display (run it through
# scripts/with-session, as scripts/bench does); each cycle opens a title, scrolls its page, plays its video for a few
# seconds and closes it, visits every tab and scrolls the home page. Repeats for SOAK_MINUTES (default 20) and prints
# the resident memory after the first cycle, after the last, and the growth between them (goal: under 10 %).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$root/build}
minutes=${SOAK_MINUTES:-20}
media=${LUMORA_SOAK_MEDIA_DIR:-$build/demo-service-media}
. "$root/bench/session.sh"
. "$root/bench/table.sh"
start_service --media-dir "$media" --quick-media
# A subscriber, so that the title's video plays.
"$build/bin/sign_in" "$base" demo@lumora.local demo12345
start_client
sleep 8

# The window sits at (10,10), 1280x720, laid out right to left.
at() { xdotool mousemove $((10 + $1)) $((10 + $2)) click 1; sleep "${3:-1.5}"; }
keys() { xdotool key "$@"; sleep 1; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$client/status"; }

cycle() {
  at 1152 685                  # home tab
  at 1199 620 3                # the first title of the first rail
  keys End; keys Home
  at 1054 524 8                # play, and watch a few seconds
  keys Escape; sleep 2         # close the player
  keys Escape                  # back to the home page
  for tab in 896 640 384 128; do at "$tab" 685; done
  at 1152 685
  for _ in 1 2 3; do keys Page_Down; done
  keys Home
}

end=$(( $(date +%s) + minutes * 60 ))
cycle
first=$(rss)
echo "after the first cycle: $((first / 1024)) MB resident"
cycles=1
while [ "$(date +%s)" -lt "$end" ]; do
  cycle
  cycles=$((cycles + 1))
  kill -0 "$client" 2>/dev/null || { echo "the client ended during cycle $cycles" >&2; exit 1; }
done
last=$(rss)
growth=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%+.1f", 100 * (b - a) / a }')
echo "after $cycles cycles ($minutes min): $((last / 1024)) MB resident, $growth% since the first cycle (goal < 10%)"
table_row 11 "resident memory, $minutes-min session" "$((last / 1024)) MB after $cycles cycles" \
  "first cycle $((first / 1024)) MB" "$growth%" "< +10%" "$(awk -v g="$growth" 'BEGIN { print (g < 10) }')"
