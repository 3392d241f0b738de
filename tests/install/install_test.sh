#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: every file at its place and no
# other, icons of their sizes, desktop entry and AppStream data valid and
# agreeing with each other, the program's options working without a display,
# the desktop entry's StartupWMClass the class the real window has, and the
# installed program opening its main window once it has connected.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
BUILD="$1" VERSION="$2"
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d /tmp/orrery-install-test.XXXXXX)
orrery_pid=""
cleanup() {
    if [ -n "$orrery_pid" ]; then
        kill -TERM "$orrery_pid" 2>/dev/null
        wait "$orrery_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
if ! cmake --install "$BUILD" --prefix "$prefix" > "$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAILED: cmake --install"
    exit 1
fi

same "installed files" "$(expected_install_files)" "$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)"
for size in 16 32 48 64 128 256; do
    same "size of the ${size}px icon" "${size}x${size}" \
        "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/orrery.png" 2>&1)"
done
check "the scalable icon draws" rsvg-convert --width=16 --height=16 \
    --output="$work/check.png" "$prefix/share/icons/hicolor/scalable/apps/orrery.svg"

desktop="$prefix/share/applications/orrery.desktop"
metainfo="$prefix/share/metainfo/io.github.orrery_desktop.Orrery.metainfo.xml"
check "desktop-file-validate" desktop-file-validate "$desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
same "Exec names the installed program" "orrery" "$(desktop_value "$desktop" Exec)"
same "Icon names the installed icons" "orrery" "$(desktop_value "$desktop" Icon)"
same "GenericName" "Database Client" "$(desktop_value "$desktop" GenericName)"
same "the metainfo's launchable is the desktop entry" "orrery.desktop" \
    "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
same "the metainfo's newest release is this version" "$VERSION" \
    "$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -1)"

# The options answer before the toolkit starts, so with no display at all.
same "--version" "Orrery $VERSION" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orrery" --version)"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orrery" --help > "$work/help.txt"
same "--help status" 0 "$?"
same "--help's first line" "Usage: orrery [--help | --version]" "$(head -1 "$work/help.txt")"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/orrery" --no-such-option > "$work/out.txt" 2> "$work/err.txt"
same "an unknown option's status" 2 "$?"
same "an unknown option's usage line" "Usage: orrery [--help | --version]" "$(tail -1 "$work/err.txt")"

# The class of the connection dialog's window, as the window manager reads it.
if [ -z "${DISPLAY:-}" ]; then
    echo "FAILED: no DISPLAY for the window class check" >&2
    checks_failed=$((checks_failed + 1))
else
    mkdir -p "$work/run"
    # A configuration folder of its own: no saved profile comes in or goes out.
    ( cd "$work/run" && XDG_CONFIG_HOME="$work/config" exec "$prefix/bin/orrery" ) > "$work/run.log" 2>&1 &
    orrery_pid=$!
    class=""
    for _ in $(seq 1 400); do
        for window in $(xdotool search --onlyvisible --pid "$orrery_pid" 2>/dev/null); do
            class=$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
            [ -n "$class" ] && break 2
        done
        kill -0 "$orrery_pid" 2>/dev/null || break
        sleep 0.05
    done
    same "StartupWMClass is the window's class" "$class" "$(desktop_value "$desktop" StartupWMClass)"

    # The installed program connects and opens its main window: the fields
    # typed into the dialog's fields in tab order, then past "SSH...", "TLS..."
    # and "Save && Connect" to "Connect!".
    if [ -n "$class" ] && [ -n "${ORRERY_TEST_PORT:-}" ]; then
        xdotool windowfocus --sync "$window"
        for text in "${ORRERY_TEST_HOST:-127.0.0.1}" "$ORRERY_TEST_PORT" "${ORRERY_TEST_USER:-orrery}" \
                    "${ORRERY_TEST_PASSWORD:-}" "${ORRERY_TEST_DB:-}"; do
            xdotool type --delay 2 "$text"
            xdotool key Tab
        done
        xdotool key Tab Tab Tab Tab space
        main=""
        for _ in $(seq 1 400); do
            main=$(xdotool search --all --onlyvisible --pid "$orrery_pid" --name "^Orrery $VERSION " 2>/dev/null | head -1)
            [ -n "$main" ] && break
            kill -0 "$orrery_pid" 2>/dev/null || break
            sleep 0.05
        done
        check "the installed program connects and opens its main window" test -n "$main"
        [ -z "$main" ] && tail -5 "$work/run.log" >&2
        check "connecting saved no profile" test ! -e "$work/config/orrery/Orrery.ini"
    else
        echo "FAILED: no test server for the connect check" >&2
        checks_failed=$((checks_failed + 1))
    fi
    kill -TERM "$orrery_pid" 2>/dev/null
    wait "$orrery_pid" 2>/dev/null
    orrery_pid=""
fi

checks_summary
