#!/usr/bin/env bash
# Builds and starts Orrery.
#   scripts/run.sh               with a private sandbox MariaDB server and the demo
#                                database: pick "sandbox" under "Saved:", press "Connect!".
#   scripts/run.sh --no-sandbox  just Orrery, in the current folder, for a server of your own.
set -euo pipefail
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

sandbox=1
for arg in "$@"; do
    case "$arg" in
        --no-sandbox) sandbox=0 ;;
        -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
        *) echo "unknown option: $arg (try --help)" >&2; exit 2 ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Orrery is a desktop program: run this from a graphical session (no DISPLAY is set)." >&2
    exit 1
fi

ensure_packages $ORRERY_PACKAGES
BUILD="$ORRERY_ROOT/build"
# The program alone, not the tests.
ORRERY_BUILD_TARGET=orrery build_orrery "$BUILD" >/dev/null
ORRERY="$BUILD/orrery"

if [ "$sandbox" = 0 ]; then
    exec "$ORRERY"
fi

# The sandbox: a server of its own on 127.0.0.1, its data kept under the build
# folder, and a working folder whose Orrery.ini lists the "sandbox" profile.
SANDBOX="$BUILD/sandbox"
WORK="$SANDBOX/work"
mkdir -p "$SANDBOX" "$WORK"
chmod 700 "$SANDBOX"
fresh=0
if [ ! -f "$SANDBOX/password" ] || [ ! -d "$SANDBOX/server/data/mysql" ]; then
    rm -rf "$SANDBOX/server"
    head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 20 > "$SANDBOX/password"
    chmod 600 "$SANDBOX/password"
    fresh=1
fi
password=$(cat "$SANDBOX/password")

trap stop_services EXIT
trap 'exit 130' INT TERM
echo "Starting the sandbox MariaDB server..."
start_server "$SANDBOX/server" orrery "$password"
[ "$fresh" = 1 ] && load_sql "$ORRERY_ROOT/scripts/demo.sql"

# The sandbox profile carries its generated password in the file: it opens
# only this throwaway server, and the file is readable by its owner alone.
ini="$WORK/Orrery.ini"
profile="  <Conf name=\"sandbox\" ip=\"127.0.0.1\" user=\"orrery\" pwd=\"$password\" port=\"$ORRERY_SERVER_PORT\" db=\"orrery_demo\"/>"
if [ -f "$ini" ] && grep -q 'name="sandbox"' "$ini"; then
    # The port is new on every start; other saved profiles stay as they are.
    tmp="$ini.tmp"
    awk -v line="$profile" '/name="sandbox"/ { print line; next } { print }' "$ini" > "$tmp"
    mv "$tmp" "$ini"
else
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<xml>\n%s\n</xml>\n' "$profile" > "$ini"
fi
chmod 600 "$ini"

echo "Sandbox server on 127.0.0.1:$ORRERY_SERVER_PORT. In Orrery pick \"sandbox\" under \"Saved:\" and press \"Connect!\"."
( cd "$WORK" && exec "$ORRERY" ) &
orrery_pid=$!
ORRERY_PIDS+=("$orrery_pid")
status=0
wait "$orrery_pid" || status=$?
exit $status
