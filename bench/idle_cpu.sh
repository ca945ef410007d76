#!/usr/bin/env bash
# The client's processor use while the home page sits idle: starts the demo service and the client on a virtual
# display (run it through scripts/with-session, as scripts/bench does), waits for the home page, then reads the
# client's processor time over IDLE_SECONDS (default 60). Prints the share of one core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$root/build}
seconds=${IDLE_SECONDS:-60}
work=$(mktemp -d /tmp/lumora-idle.XXXXXX)
cleanup() {
  kill "${client:-}" "${service:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/lumora-demo-service" --port 0 --data-dir "$work/service" --no-media --quiet > "$work/service.log" 2>&1 &
service=$!
for _ in $(seq 1 300); do
  base=$(grep -o 'http://127.0.0.1:[0-9]*/api/v1' "$work/service.log" || true)
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "the demo service did not start" >&2; exit 1; }

mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb LUMORA_FIRST_FRAME_MARK=1 \
  "$build/bin/lumora" --api-base "$base" > "$work/client.log" 2>&1 &
client=$!

# After the first frame the feed arrives and the posters load; then the page settles.
for _ in $(seq 1 300); do
  grep -q "first-frame" "$work/client.log" && break
  sleep 0.1
done
sleep 15

ticks() { awk '{print $14 + $15}' "/proc/$client/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle home: %.2f%% of one core over %d s (goal < 1%%)\n", 100 * t / hz / s, s }'
