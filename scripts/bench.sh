#!/usr/bin/env bash
# Builds and runs the result grid benchmark against a private MariaDB server on
# an Xvfb display; stops both by pid, whatever happens.
# Usage: scripts/bench.sh [--runs N] [ROWS...]     (default rows: 100000 1000000)
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

ensure_packages $ORRERY_PACKAGES xvfb xauth

BUILD="$ORRERY_ROOT/build"
cmake -S "$ORRERY_ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target result_grid_bench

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

"$BUILD/bench/result_grid_bench" "$@"
