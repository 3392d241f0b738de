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

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES $ORRERY_PACKAGE_PACKAGES

BUILD="$ORRERY_ROOT/build"
build_orrery "$BUILD"
# ORRERY_SKIP_ASAN=1 skips the sanitizer build for a quick local run; CI never sets it.
if [ -z "${ORRERY_SKIP_ASAN:-}" ]; then
    build_orrery "$ORRERY_ROOT/build-asan" -DORRERY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi

use_env_dir orrery-test
start_test_server
load_sql "$ORRERY_ROOT/scripts/demo.sql"
start_tls_test_server
start_galera_test_server
start_ssh_servers
start_display
start_keyring "$ORRERY_ENV_DIR/keyring"
export ORRERY_TEST_DB=orrery_demo ORRERY_TEST_ODD_DB="odd\`name'-db"
export ORRERY_BUILD_DIR="$BUILD" ORRERY_SOURCE_DIR="$ORRERY_ROOT"

status=0
if [ -z "${ORRERY_SKIP_ASAN:-}" ]; then
    echo "== tests of the sanitizer build (connection layer) =="
    ( cd "$ORRERY_ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure "$@" ) || status=1
fi
echo "== all tests =="
( cd "$BUILD" && ctest --output-on-failure "$@" ) || status=1
exit $status
