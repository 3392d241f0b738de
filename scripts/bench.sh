#!/usr/bin/env bash
# Builds and runs a benchmark against a private MariaDB server on an Xvfb
# display; stops both by pid, whatever happens.
# Usage: scripts/bench.sh grid [--runs N] [ROWS...]   result grid (default rows: 100000 1000000)
#        scripts/bench.sh schema                      schema tree on 5,000 tables and 200 routines
#        scripts/bench.sh conn                        connection dialog on 10,000 saved profiles
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

case "${1:-}" in
    grid) target=result_grid_bench ;;
    schema) target=schema_bench ;;
    conn) target=conn_dlg_bench ;;
    *) sed -n '4,6p' "$0" >&2; exit 2 ;;
esac
shift

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES
BUILD="$ORRERY_ROOT/build"
cmake -S "$ORRERY_ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "$target"

use_env_dir orrery-bench
start_test_server
start_display
# A session bus of our own: GTK's accessibility bus starts on it and ends with it.
# (With the accessibility bridge switched off instead, every GTK process on the
# display loads the GL driver again, which would distort the memory figures.)
start_keyring "$ORRERY_ENV_DIR/keyring"

"$BUILD/bench/$target" "$@"
