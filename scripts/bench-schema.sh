#!/usr/bin/env bash
# Builds and runs the schema tree benchmark against a private MariaDB server
# and an Xvfb display, and stops both by pid afterwards.
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES
BUILD="$ORRERY_ROOT/build"
cmake -S "$ORRERY_ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target schema_bench

ENV_DIR=$(mktemp -d /tmp/orrery-bench.XXXXXX)
cleanup() {
    stop_services
    rm -rf "$ENV_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ORRERY_TEST_PASSWORD="pw-$RANDOM-$RANDOM"
start_server "$ENV_DIR/server" orrery "$ORRERY_TEST_PASSWORD"
start_display
export ORRERY_TEST_HOST=127.0.0.1 ORRERY_TEST_PORT="$ORRERY_SERVER_PORT" ORRERY_TEST_USER=orrery
export ORRERY_TEST_PASSWORD
"$BUILD/bench/schema_bench"
