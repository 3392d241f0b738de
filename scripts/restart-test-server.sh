#!/usr/bin/env bash
# Stops the private test server by the pid in its pid file and starts it again
# on the same port and data folder. Tests call it to check behaviour across a
# server restart; the test script stops the new server by its pid file.
set -euo pipefail
dir="${ORRERY_TEST_SERVER_DIR:?}"
port="${ORRERY_TEST_PORT:?}"
socket="${ORRERY_TEST_SOCKET:?}"
pidfile="$dir/mysqld.pid"
if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
fi
setsid mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" --socket="$socket" \
    --pid-file="$pidfile" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
    --log-error="$dir/error.log" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 400); do
    mariadb-admin --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1 && exit 0
    sleep 0.05
done
echo "the test server did not come back" >&2
exit 1
