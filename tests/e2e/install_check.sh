#!/usr/bin/env bash
# The installed program: it starts from its prefix, and its desktop entry makes it the handler of "lumora:" links,
# which is how the payment gateway's way back reaches it. Also the per-user registration that scripts/run does.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"

cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/lumora.desktop"
desktop-file-validate "$entry"
grep -qx 'MimeType=x-scheme-handler/lumora;' "$entry"
grep -qx "Exec=\"$prefix/bin/lumora\" %u" "$entry"

# Started through the command in bin, it finds its module and draws its first frame.
out=$(XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb LUMORA_FIRST_FRAME_MARK=1 LUMORA_CLOSE_AFTER_MS=0 \
      timeout 60 "$prefix/bin/lumora" --api-base http://127.0.0.1:9/api/v1 2>"$work/stderr") || {
  cat "$work/stderr" >&2
  exit 1
}
grep -qx first-frame <<<"$out"

# The user's own registration, as scripts/run makes it.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$build/share/applications/lumora.desktop" "$XDG_DATA_HOME/applications/lumora.desktop"
desktop-file-validate "$XDG_DATA_HOME/applications/lumora.desktop"
xdg-mime default lumora.desktop x-scheme-handler/lumora
test "$(xdg-mime query default x-scheme-handler/lumora)" = lumora.desktop
echo "install check passed"
