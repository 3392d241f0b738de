#!/usr/bin/env bash
# Builds Orrery and runs every test against a private MariaDB server, an Xvfb
# display and a private keyring; stops them all by pid, whatever happens.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No accessibility bus: GTK would start one on the private session bus, outside our pid list.
export NO_AT_BRIDGE=1 GTK_A11Y=none
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES

BUILD="$ORRERY_ROOT/build"
build_orrery "$BUILD"
# ORRERY_SKIP_ASAN=1 skips the sanitizer build for a quick local run; CI never sets it.
if [ -z "${ORRERY_SKIP_ASAN:-}" ]; then
    build_orrery "$ORRERY_ROOT/build-asan" -DORRERY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi

ENV_DIR=$(mktemp -d /tmp/orrery-test.XXXXXX)
cleanup() {
    declare -F stop_restarted_server >/dev/null && stop_restarted_server
    stop_services
    rm -rf "$ENV_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ORRERY_TEST_PASSWORD="pw-$RANDOM-$RANDOM"
start_server "$ENV_DIR/server" orrery "$ORRERY_TEST_PASSWORD"
load_sql "$ORRERY_ROOT/scripts/demo.sql"
start_display
start_keyring "$ENV_DIR/keyring"

export ORRERY_TEST_HOST=127.0.0.1 ORRERY_TEST_PORT="$ORRERY_SERVER_PORT" ORRERY_TEST_USER=orrery
export ORRERY_TEST_PASSWORD ORRERY_TEST_DB=orrery_demo ORRERY_TEST_ODD_DB="odd\`name'-db"
export ORRERY_TEST_SOCKET="$ORRERY_SERVER_SOCKET" ORRERY_TEST_SERVER_PID="$ORRERY_SERVER_PID"
export ORRERY_TEST_SERVER_DIR="$ENV_DIR/server"
export ORRERY_BUILD_DIR="$BUILD" ORRERY_SOURCE_DIR="$ORRERY_ROOT"
# A test may restart the server; whatever pid the pid file names at the end is stopped too.
stop_restarted_server() {
    local pidfile="$ENV_DIR/server/mysqld.pid"
    if [ -f "$pidfile" ]; then
        local pid
        pid=$(cat "$pidfile")
        [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
    fi
}

status=0
if [ -z "${ORRERY_SKIP_ASAN:-}" ]; then
    echo "== tests of the sanitizer build (connection layer) =="
    ( cd "$ORRERY_ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure "$@" ) || status=1
fi
echo "== all tests =="
( cd "$BUILD" && ctest --output-on-failure "$@" ) || status=1
exit $status
