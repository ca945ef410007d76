#!/usr/bin/env bash
# The Debian package as a distribution checks it, then installed with apt, run against the demo service, and removed
# without a trace. It installs system-wide: it needs root (CI runs as root) and always removes the package again.
# Every step has a bound, so the script ends and removes the package well before ctest's timeout would kill it.
set -euo pipefail
root=$1
build=$2
version=$3

fail() { echo "package_check: $*" >&2; exit 1; }

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "package_check: installs a package, needs root or sudo without a password"; exit 77; }
  sudo=(sudo -n)
fi
# An installation of someone's own is not the test's to remove.
if dpkg-query -W -f='${Status}' lumora 2>/dev/null | grep -q ' installed$'; then
  fail "lumora is already installed on this machine; remove it before running this test"
fi

work=$(mktemp -d /tmp/lumora-package.XXXXXX)
chmod 755 "$work"
installed=0
service_pid=""
client_pid=""
# Ends a process we started: politely, then for good.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  set +e
  for pid in $client_pid $service_pid; do
    stop "$pid"
  done
  if [ "$installed" = 1 ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive timeout 120 apt-get purge -y -qq lumora >/dev/null 2>&1 \
      || "${sudo[@]}" timeout 60 dpkg --purge lumora >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Handlers of links as a user with no settings of their own sees them: only what is installed on the system counts.
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_DATA_DIRS XDG_CONFIG_DIRS
handler() { xdg-mime query default x-scheme-handler/lumora 2>/dev/null || true; }
[ "$(handler)" != lumora.desktop ] || fail "lumora: links already go to a lumora.desktop before the package is installed"

# --- The package, built from this tree -------------------------------------------------------------------------
# scripts/test has built the tree already: this builds nothing more, unless the tree changed since.
LUMORA_BUILD_DIR="$build" timeout 240 "$root/scripts/package" >"$work/package.out" 2>"$work/package.err" \
  || { cat "$work/package.err" >&2; fail "scripts/package failed or took over 240 s"; }
deb=$(tail -n 1 "$work/package.out")
[ "$(basename "$deb")" = "lumora_${version}_amd64.deb" ] || fail "unexpected package name: $deb"
cat "$work/package.err"

# Only the client: anything else of the build tree (tests, benchmarks, the demo service, the stand-in engine) is
# a file this list does not name.
dpkg-deb --fsys-tarfile "$deb" | tar -tv >"$work/contents"
awk '$2 != "root/root" { print }' "$work/contents" | grep . && fail "files above are not owned by root"
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
id=$(grep -o 'usr/share/metainfo/[^/]*\.metainfo\.xml$' "$work/files" | sed 's|.*/||; s|\.metainfo\.xml$||')
[ -n "$id" ] || fail "no metainfo file in the package"
sizes=$(awk -F/ '/^\.\/usr\/share\/icons\/hicolor\/[0-9]+x[0-9]+\/apps\/lumora\.png$/ { print $6 }' "$work/files")
{
  printf '%s\n' ./usr/bin/lumora ./usr/lib/lumora/lumora ./usr/lib/lumora/data/app.so \
    ./usr/lib/lumora/data/liblu_video_player.so ./usr/share/applications/lumora.desktop \
    ./usr/share/icons/hicolor/scalable/apps/lumora.svg "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/man/man1/lumora.1.gz ./usr/share/doc/lumora/copyright ./usr/share/doc/lumora/changelog.gz
  for size in $sizes; do echo "./usr/share/icons/hicolor/$size/apps/lumora.png"; done
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than the client's (+ above)"
for size in 16x16 32x32 48x48 128x128 256x256; do
  grep -qx "$size" <<<"$sizes" || fail "no $size icon"
done

# What distributions run on a package. Warnings that stay are explained in the README.
timeout 120 lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian" || fail "lintian reports errors"

# --- Installed ---------------------------------------------------------------------------------------------------
# apt reads the file as its own unprivileged user: the folder must be readable by all.
mkdir "$work/debs"
cp "$deb" "$work/debs/"
chmod 755 "$work/debs"
chmod 644 "$work/debs/"*.deb
installed=1
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive timeout 120 apt-get install -y -qq --no-install-recommends \
  "$work/debs/$(basename "$deb")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -W -f='${Status}' lumora | grep -qx 'install ok installed' || fail "dpkg does not list lumora as installed"
dpkg -L lumora >"$work/installed"

desktop=/usr/share/applications/lumora.desktop
metainfo=/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
# Screenshots are published at <site>/screenshots/<version>/<name>, each a picture in packaging/screenshots.
shots=$(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's|<image>||; s|</image>||')
[ -n "$shots" ] || fail "the metainfo names no screenshot"
for url in $shots; do
  [[ "$url" =~ ^https://[^/]+(/.*)?/screenshots/${version//./\\.}/([a-z0-9-]+\.png)$ ]] \
    || fail "screenshot address not in the published layout: $url"
  [ -f "$root/packaging/screenshots/${BASH_REMATCH[2]}" ] || fail "no packaging/screenshots/${BASH_REMATCH[2]} for $url"
done

# The package makes its entry the handler of lumora: links for every user who has not chosen another.
[ "$(handler)" = lumora.desktop ] || fail "xdg-mime names '$(handler)' for lumora: links, not lumora.desktop"

# What a person types first, without a display: it answers and ends before it would open a window.
no_display=(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY)
out=$("${no_display[@]}" /usr/bin/lumora --version) || fail "lumora --version failed"
[ "$out" = "lumora $(dpkg-query -W -f='${Version}' lumora)" ] || fail "lumora --version says '$out'"
"${no_display[@]}" /usr/bin/lumora --help >"$work/help" || fail "lumora --help failed"
for word in --api-base LUMORA_API_BASE --version lumora:; do
  grep -q -- "$word" "$work/help" || fail "lumora --help does not mention $word"
done
set +e
"${no_display[@]}" /usr/bin/lumora --no-such-option >"$work/stdout" 2>"$work/stderr"
rc=$?
set -e
[ "$rc" = 2 ] || fail "an unknown option ends with $rc, not 2"
grep -q -- '--no-such-option' "$work/stderr" || fail "the message does not name the unknown option: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "an unknown option printed on standard output"

# --- Run against the demo service, to its first frame and the home page from the service ------------------------
"$build/bin/lumora-demo-service" --port 0 --data-dir "$work/service" --no-media >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 600); do
  base=$(grep -o 'listening on http://127\.0\.0\.1:[0-9]*/api/v1' "$work/service.log") && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$base" ] || { cat "$work/service.log" >&2; fail "the demo service did not listen"; }
base=${base#listening on }

QT_QPA_PLATFORM=xcb LUMORA_FIRST_FRAME_MARK=1 /usr/bin/lumora --api-base "$base" >"$work/client.out" 2>"$work/client.err" &
client_pid=$!
for _ in $(seq 1 1200); do
  grep -qx home-painted "$work/client.out" && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
grep -qx first-frame "$work/client.out" && grep -qx home-painted "$work/client.out" \
  || { cat "$work/client.err" >&2; fail "the installed lumora did not show the service's home page"; }

# Desktops tie the window to its entry by the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
window=$(xdotool search --pid "$client_pid" --name '^Lumora$' | sed -n 1p)
[ -n "$window" ] || fail "no window of the installed lumora"
xprop -id "$window" WM_CLASS | grep -q ", \"$wm_class\"$" \
  || fail "StartupWMClass=$wm_class does not match the window: $(xprop -id "$window" WM_CLASS)"

# Every QML module and plugin the program loaded comes from a package it depends on by name: no linker sees them,
# so nothing else would pull them in on a machine that lacks them.
depends=$(dpkg-query -W -f='${Depends}' lumora | tr ',|' '\n\n' | sed 's/([^)]*)//; s/:any//; s/ //g' | sort -u)
loaded=$(grep -o '/usr/lib/x86_64-linux-gnu/qt6/[^ ]*\.so[^ ]*' "/proc/$client_pid/maps" | sort -u)
[ -n "$loaded" ] || fail "no Qt plugin seen in the running program"
# And the modules the pages import, also those of pages not open yet.
imports=$(grep -rhoE '^\s*import\s+Q[A-Za-z0-9.]*' "$root/app/src" "$root/lu_video_player/src" --include='*.qml' \
  | awk '{ print $2 }' | sort -u)
for module in $imports; do
  loaded+=$'\n'"/usr/lib/x86_64-linux-gnu/qt6/qml/${module//.//}/qmldir"
done
# And libmpv, which the player opens by name when it first plays.
for name in $(strings /usr/lib/lumora/data/liblu_video_player.so | grep -xE 'libmpv\.so\.[0-9]+'); do
  path=$(ldconfig -p | awk -v name="$name" '$1 == name && /x86-64/ && !found { print $NF; found = 1 }')
  [ -n "$path" ] || fail "$name, which the player opens, is not on this machine"
  loaded+=$'\n'"$(readlink -f "$path")"
done
for file in $loaded; do
  owner=$(dpkg -S "$file" 2>/dev/null | sed -n '1s/:.*//p') || true
  [ -n "$owner" ] || fail "$file belongs to no package"
  grep -qx "$owner" <<<"$depends" || fail "lumora loads $file from $owner, which it does not depend on"
done

stop "$client_pid"
client_pid=""

# --- Removed -------------------------------------------------------------------------------------------------------
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive timeout 120 apt-get purge -y -qq lumora >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=0
if dpkg -s lumora >/dev/null 2>&1; then fail "dpkg still knows lumora after the purge"; fi
while read -r path; do
  [ "$path" != /. ] || continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder other packages own stays; anything else of the package is a leftover.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  fail "left behind after the purge: $path"
done <"$work/installed"
[ "$(handler)" != lumora.desktop ] || fail "lumora: links still go to lumora.desktop after the purge"
echo "package check passed: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
