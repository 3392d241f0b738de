#!/usr/bin/env bash
# Builds the program and its benchmark and prints the benchmark table: the real
# main frame against the command-line client, start-up against toolkit dialogs
# with the same controls and with none, the schema tree against its bare queries. Runs against a private
# MariaDB server on an Xvfb display with a private session bus and keyring;
# stops them all by pid, whatever happens.
# Usage: scripts/bench.sh [--pairs N] [CASE...]    (default: 5 pairs, every case)
#   cases: grid-100k grid-1m wide-200k text-10k text-100k text-1m startup
#          startup-empty schema stop-sleep stop-stream gap gap-text gap-1000
#          grid-10m sort-int sort-text sort-text-utf8 filter export-10m end-10m
#          grid-100m (only when named: its spill file takes about 12 GB)
#        scripts/bench.sh conn    the connection dialog on 10,000 saved profiles
#        scripts/bench.sh import [--pairs N] [--dump-mb M] [history sqlfile csv]
#                                 the history search, Run SQL File, the CSV import
#        scripts/bench.sh csvdlg [--rounds N]
#                                 the Import CSV dialog on wide and long-lined files
#        scripts/bench.sh ssh [--pairs N] [ssh-connect ssh-connect-jump ssh-select-1m]
#                                 SSH tunnels against the same steps by hand
#        scripts/bench.sh dump [--pairs N] [--mb M] [dump copy]
#                                 Dump to SQL File and Copy to... of a generated database
#                                 of M MB (default 1024) against mariadb-dump (| mariadb)
#        scripts/bench.sh data [--pairs N] [apply-10k open-1m]
#                                 the data page: Apply of 10,000 rows against mariadb,
#                                 the first rows of a 1,000,000-row table
#        scripts/bench.sh tabs [--pairs N] [switch-1m memory-20x100k]
#                                 query tabs: switching between two 1,000,000-row
#                                 results, memory of 20 tabs of 100,000 rows
#        scripts/bench.sh admin [--pairs N] [load sessions]
#                                 the process list every second under load, and
#                                 one refresh of 2,000 sessions
#        scripts/bench.sh navigate [--pairs N] [go-10m find-100 viewer-16m]
#                                 a referenced row in a 10,000,000-row table, Find in
#                                 Database against mariadb, the cell viewer on 16 MB of JSON
#        scripts/bench.sh workspace [--pairs N] [--chars N] [typing startup]
#                                 typing while the workspace is written, start-up
#                                 with a workspace of 20 tabs of 1 MB
# ORRERY_BENCH_PROGRAM=PATH runs the start-up cases with another build of the
# program (an older one, to compare).
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"
source "$ORRERY_ROOT/scripts/lib/services.sh"

# The connection dialog's own benchmark.
target=orrery_bench
if [ "${1:-}" = conn ]; then
    target=conn_dlg_bench
    shift
elif [ "${1:-}" = import ]; then
    target=import_bench
    shift
elif [ "${1:-}" = csvdlg ]; then
    target=csv_dialog_bench
    shift
elif [ "${1:-}" = ssh ]; then
    target=ssh_bench
    shift
elif [ "${1:-}" = data ]; then
    target=data_bench
    shift
elif [ "${1:-}" = dump ]; then
    target=dump_bench
    shift
elif [ "${1:-}" = tabs ]; then
    target=tabs_bench
    shift
elif [ "${1:-}" = admin ]; then
    target=admin_bench
    shift
elif [ "${1:-}" = navigate ]; then
    target=navigate_bench
    shift
elif [ "${1:-}" = workspace ]; then
    target=workspace_bench
    shift
fi

ensure_packages $ORRERY_PACKAGES $ORRERY_TEST_PACKAGES
BUILD="$ORRERY_ROOT/build"
cmake -S "$ORRERY_ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "${ORRERY_JOBS:-$(nproc)}" --target orrery "$target" bare_dialog same_controls_dialog

use_env_dir orrery-bench
start_test_server
start_display
# A session bus of our own: GTK's accessibility bus starts on it and ends with
# it, and the keyring holds the passwords of the start-up case's profiles.
# (With the accessibility bridge switched off instead, every GTK process on the
# display loads the GL driver again, which would distort the memory figures.)
start_keyring "$ORRERY_ENV_DIR/keyring"
# A copy goes to a second server.
if [ "$target" = dump_bench ]; then
    start_tls_test_server
fi
if [ "$target" = ssh_bench ]; then
    start_ssh_servers
    export PATH="$ORRERY_SSH_BIN:$PATH"
fi
export ORRERY_BENCH_DIR="$ORRERY_ENV_DIR/bench"
mkdir -p "$ORRERY_BENCH_DIR"

"$BUILD/bench/$target" "$@"
