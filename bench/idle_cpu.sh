#!/usr/bin/env bash
# The client's processor use while the home page sits idle: starts the demo service and the client on a virtual
# display (run it through scripts/with-session, as scripts/bench does), waits for the home page, then reads the
# client's processor time over IDLE_SECONDS (default 60). Prints the share of one core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$root/build}
seconds=${IDLE_SECONDS:-60}
. "$root/bench/session.sh"
. "$root/bench/table.sh"
start_service --no-media
start_client
# The feed arrives and the posters load; then the page settles.
sleep 15

ticks() { awk '{print $14 + $15}' "/proc/$client/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
share=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "idle home: $share% of one core over $seconds s (goal < 1%)"
table_row 10 "CPU, home idle for $seconds s" "$share% of one core" "-" "-" "< 1%" "$(awk -v p="$share" 'BEGIN { print (p < 1) }')"
