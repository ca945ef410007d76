# Shared by the scripted benchmarks (sourced): the demo service and the client in a scratch folder, torn down on exit.
# Sets `work`, `base`, `service` and `client`.
work=$(mktemp -d /tmp/lumora-bench.XXXXXX)
cleanup() {
  kill "${client:-}" "${service:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_service ARGS...: the demo service on a free port; `base` is its API address.
start_service() {
  "$build/bin/lumora-demo-service" --port 0 --data-dir "$work/service" --quiet "$@" > "$work/service.log" 2>&1 &
  service=$!
  base=
  for _ in $(seq 1 3000); do
    base=$(grep -o 'http://127.0.0.1:[0-9]*/api/v1' "$work/service.log" || true)
    [ -n "$base" ] && break
    sleep 0.1
  done
  [ -n "$base" ] || { echo "the demo service did not start" >&2; exit 1; }
}

# start_client: the client in a home of its own, returning once it has drawn its first frame.
start_client() {
  mkdir -p "$work/home"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb LUMORA_FIRST_FRAME_MARK=1 \
    "$build/bin/lumora" --api-base "$base" > "$work/client.log" 2>&1 &
  client=$!
  for _ in $(seq 1 300); do
    grep -q "first-frame" "$work/client.log" && return 0
    sleep 0.1
  done
  echo "the client drew nothing" >&2
  exit 1
}
