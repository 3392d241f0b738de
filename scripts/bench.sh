#!/usr/bin/env bash
# Builds and runs a benchmark against a private MariaDB server on an Xvfb
# display; stops both by pid, whatever happens.
# Usage: scripts/bench.sh grid [--runs N] [ROWS...]   result grid (default rows: 100000 1000000)
#        scripts/bench.sh schema                      schema tree on 5,000 tables and 200 routines
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 GTK_A11Y=none
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

case "${1:-}" in
    grid) target=result_grid_bench ;;
    schema) target=schema_bench ;;
    *) sed -n '4,5p' "$0" >&2; exit 2 ;;
esac
shift

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES
BUILD="$ORRERY_ROOT/build"
cmake -S "$ORRERY_ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "$target"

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

"$BUILD/bench/$target" "$@"
