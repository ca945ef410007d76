#!/usr/bin/env bash
# Time from `scripts/run` on a machine that has never run it (a fresh home: no demo data, no sample media, no client
# settings) to the home page painted with the service's feed. The build is done beforehand: compiling is not part of
# the figure. Run it through scripts/with-session, as scripts/bench does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/table.sh"
work=$(mktemp -d /tmp/lumora-first-run.XXXXXX)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run_pid=
cleanup() {
  pkill -f -- "--api-base http://127.0.0.1:$port/" 2>/dev/null || true
  [ -n "$run_pid" ] && wait "$run_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home"
start=$(date +%s%N)
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
XDG_DATA_HOME="$work/home/.local/share" LUMORA_DEMO_PORT="$port" QT_QPA_PLATFORM=xcb LUMORA_FIRST_FRAME_MARK=1 \
  "$root/scripts/run" > "$work/run.log" 2>&1 &
run_pid=$!
painted=
for _ in $(seq 1 3000); do
  if grep -q "home-painted" "$work/run.log"; then
    painted=$(date +%s%N)
    break
  fi
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$painted" ]; then
  cat "$work/run.log" >&2
  echo "first run: the home page was never painted" >&2
  exit 1
fi
seconds=$(awk -v a="$start" -v b="$painted" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
echo "first scripts/run to the home page painted: $seconds s (goal < 15 s)"
table_row 9 "first scripts/run to home shown" "$seconds s" "-" "-" "< 15 s" "$(awk -v s="$seconds" 'BEGIN { print (s < 15) }')"
