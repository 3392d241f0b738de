# Private services for Orrery's tests and sandbox: a MariaDB server on a free
# loopback port, an Xvfb display, a D-Bus session with gnome-keyring. Every
# process started here is recorded by pid and stopped by stop_services.

ORRERY_PIDS=()

free_port() {
    # A port nothing listens on; the server's own start fails if it was taken meanwhile.
    local port
    while :; do
        port=$(( 20000 + RANDOM % 40000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
}

wait_for() {  # wait_for SECONDS COMMAND...
    local limit=$(( $1 * 20 )); shift
    local i
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# start_server DIR USER PASSWORD [SERVER OPTIONS...]: a fresh server with data under DIR.
# Exports ORRERY_SERVER_PORT, ORRERY_SERVER_SOCKET, ORRERY_SERVER_PID.
start_server() {
    local dir="$1" user="$2" password="$3"
    local extra=("${@:4}")
    # A temporary folder of its own: servers of other sessions that share /tmp
    # can hit the same temporary table names (seen as a failed install).
    mkdir -p "$dir/tmp"
    local datadir="$dir/data" init="$dir/init.sql"
    if [ ! -d "$datadir/mysql" ]; then
        rm -rf "$datadir"
        local esc=${password//\'/\'\'}
        cat > "$init" <<SQL
FLUSH PRIVILEGES;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$esc';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL
        chmod 600 "$init"
        mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$datadir" --skip-test-db \
            --auth-root-authentication-method=socket --skip-name-resolve \
            --extra-file="$init" --tmpdir="$dir/tmp" > "$dir/install.log" 2>&1 || { cat "$dir/install.log"; return 1; }
        rm -f "$init"
    fi
    ORRERY_SERVER_PORT=$(free_port)
    ORRERY_SERVER_SOCKET="$dir/mysqld.sock"
    mariadbd --no-defaults --user="$(id -un)" --datadir="$datadir" --socket="$ORRERY_SERVER_SOCKET" \
        --pid-file="$dir/mysqld.pid" --port="$ORRERY_SERVER_PORT" --bind-address=127.0.0.1 \
        --skip-name-resolve --log-error="$dir/error.log" --tmpdir="$dir/tmp" "${extra[@]}" &
    ORRERY_SERVER_PID=$!
    ORRERY_PIDS+=("$ORRERY_SERVER_PID")
    if ! wait_for 30 mariadb-admin --no-defaults --socket="$ORRERY_SERVER_SOCKET" -uroot ping; then
        echo "the private MariaDB server did not start; its log:" >&2
        tail -20 "$dir/error.log" >&2
        return 1
    fi
    export ORRERY_SERVER_PORT ORRERY_SERVER_SOCKET ORRERY_SERVER_PID
}

# Loads an SQL file into the server as root over the socket.
load_sql() {
    mariadb --no-defaults --socket="$ORRERY_SERVER_SOCKET" -uroot < "$1"
}

# start_display: an Xvfb display of its own; exports DISPLAY.
start_display() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    ORRERY_PIDS+=("$!")
    local number
    read -r -t 10 number < "$fifo"
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
}

# start_keyring DIR: a private session bus with gnome-keyring as the secret service.
start_keyring() {
    local dir="$1"
    mkdir -p "$dir/runtime" "$dir/data" "$dir/config" "$dir/state"
    chmod 700 "$dir/runtime"
    # The programs' workspaces too stay out of the user's own folders.
    export XDG_RUNTIME_DIR="$dir/runtime" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
        XDG_STATE_HOME="$dir/state"
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    dbus-daemon --session --address="unix:path=$dir/runtime/bus" --nofork --print-address=3 \
        3>"$fifo" >/dev/null 2>&1 &
    ORRERY_PIDS+=("$!")
    local address
    read -r -t 10 address < "$fifo"
    rm -f "$fifo"
    [ -n "$address" ] || { echo "dbus-daemon did not start" >&2; return 1; }
    export DBUS_SESSION_BUS_ADDRESS="$address"
    printf '%s' "orrery-test-keyring" | gnome-keyring-daemon --foreground --unlock \
        --components=secrets >/dev/null 2>&1 &
    ORRERY_PIDS+=("$!")
    wait_for 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetNameOwner string:org.freedesktop.secrets \
        || { echo "gnome-keyring did not start" >&2; return 1; }
}

stop_services() {
    local i pid
    for ((i = ${#ORRERY_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${ORRERY_PIDS[$i]}
        kill -TERM "$pid" 2>/dev/null || true
    done
    for ((i = ${#ORRERY_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${ORRERY_PIDS[$i]}
        local n
        for ((n = 0; n < 100; n++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    ORRERY_PIDS=()
}

# use_env_dir PREFIX: makes a private folder (ORRERY_ENV_DIR) that goes, with
# every service started here, when the script exits or is interrupted.
use_env_dir() {
    ORRERY_ENV_DIR=$(mktemp -d "/tmp/$1.XXXXXX")
    trap cleanup_env_dir EXIT
    trap 'exit 130' INT TERM
}

cleanup_env_dir() {
    # A test may have restarted the server: stop whatever pid its pid file names.
    local pidfile="$ORRERY_ENV_DIR/server/mysqld.pid"
    if [ -f "$pidfile" ]; then
        local pid
        pid=$(cat "$pidfile")
        if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
            wait_for 10 bash -c "! kill -0 $pid"
        fi
        # After a restart the first server's pid is gone and may be reused:
        # leave it out of the pids stopped below.
        if [ -n "$pid" ] && [ "$pid" != "${ORRERY_SERVER_PID:-}" ]; then
            local kept=() p
            for p in "${ORRERY_PIDS[@]}"; do
                [ "$p" = "${ORRERY_SERVER_PID:-}" ] || kept+=("$p")
            done
            ORRERY_PIDS=("${kept[@]}")
        fi
    fi
    stop_services
    rm -rf "$ORRERY_ENV_DIR"
}

# start_test_server: a private server in ORRERY_ENV_DIR with a fresh password,
# and the ORRERY_TEST_* variables that tests and benchmarks read.
start_test_server() {
    ORRERY_TEST_PASSWORD="pw-$RANDOM-$RANDOM-$RANDOM"
    start_server "$ORRERY_ENV_DIR/server" orrery "$ORRERY_TEST_PASSWORD"
    export ORRERY_TEST_HOST=127.0.0.1 ORRERY_TEST_PORT="$ORRERY_SERVER_PORT" ORRERY_TEST_USER=orrery
    export ORRERY_TEST_PASSWORD ORRERY_TEST_SOCKET="$ORRERY_SERVER_SOCKET"
    export ORRERY_TEST_SERVER_PID="$ORRERY_SERVER_PID" ORRERY_TEST_SERVER_DIR="$ORRERY_ENV_DIR/server"
}

# make_test_certificates DIR: made fresh with openssl: a CA (ca.pem), a server
# certificate for 127.0.0.1 signed by it (server.pem, server-key.pem), and a
# second CA that signed nothing (wrong-ca.pem).
make_test_certificates() {
    local dir="$1"
    mkdir -p "$dir"
    local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    (
        set -e
        cd "$dir"
        openssl req -x509 "${key[@]}" -days 2 -subj "/CN=Orrery test CA" \
            -keyout ca-key.pem -out ca.pem
        openssl req -x509 "${key[@]}" -days 2 -subj "/CN=Orrery wrong CA" \
            -keyout wrong-ca-key.pem -out wrong-ca.pem
        openssl req "${key[@]}" -subj "/CN=127.0.0.1" -keyout server-key.pem -out server.csr
        printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 \
            -extfile server.ext -out server.pem
    ) > "$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; return 1; }
}

# start_tls_test_server: a second private server that offers TLS with a fresh
# certificate, the same user and password as the test server. Exports
# ORRERY_TLS_PORT, ORRERY_TLS_SOCKET, ORRERY_TLS_SERVER_PID and the CA files
# ORRERY_TLS_CA (signed the server's certificate) and ORRERY_TLS_WRONG_CA.
start_tls_test_server() {
    local certs="$ORRERY_ENV_DIR/tls-certs"
    make_test_certificates "$certs" || return 1
    # start_server reports through the ORRERY_SERVER_* variables, which name
    # the first test server everywhere else.
    local port="$ORRERY_SERVER_PORT" socket="$ORRERY_SERVER_SOCKET" pid="$ORRERY_SERVER_PID"
    start_server "$ORRERY_ENV_DIR/tls-server" orrery "$ORRERY_TEST_PASSWORD" \
        --ssl-ca="$certs/ca.pem" --ssl-cert="$certs/server.pem" --ssl-key="$certs/server-key.pem" \
        || return 1
    export ORRERY_TLS_PORT="$ORRERY_SERVER_PORT" ORRERY_TLS_SOCKET="$ORRERY_SERVER_SOCKET"
    export ORRERY_TLS_SERVER_PID="$ORRERY_SERVER_PID"
    export ORRERY_TLS_CA="$certs/ca.pem" ORRERY_TLS_WRONG_CA="$certs/wrong-ca.pem"
    ORRERY_SERVER_PORT="$port" ORRERY_SERVER_SOCKET="$socket" ORRERY_SERVER_PID="$pid"
    local have
    have=$(mariadb --no-defaults --socket="$ORRERY_TLS_SOCKET" -uroot -N -e "select @@have_ssl")
    if [ "$have" != "YES" ]; then
        echo "the TLS test server offers no TLS (have_ssl: $have); its log:" >&2
        tail -20 "$ORRERY_ENV_DIR/tls-server/error.log" >&2
        return 1
    fi
}

# start_galera_test_server: a one-node Galera cluster (its own new cluster) for
# the tests of connections that list several hosts; it is a node a test can
# take out of "Synced" with SET GLOBAL wsrep_desync. Exports
# ORRERY_GALERA_PORT, ORRERY_GALERA_SOCKET, ORRERY_GALERA_PID.
start_galera_test_server() {
    local port="$ORRERY_SERVER_PORT" socket="$ORRERY_SERVER_SOCKET" pid="$ORRERY_SERVER_PID"
    local gcomm ist sst
    gcomm=$(free_port); ist=$(free_port); sst=$(free_port)
    start_server "$ORRERY_ENV_DIR/galera-server" orrery "$ORRERY_TEST_PASSWORD" \
        --binlog-format=ROW --innodb-autoinc-lock-mode=2 --wsrep-on=ON \
        --wsrep-provider=/usr/lib/galera/libgalera_smm.so --wsrep-cluster-name=orrery-test \
        --wsrep-node-name=n1 --wsrep-node-address="127.0.0.1:$gcomm" \
        --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$gcomm;ist.recv_addr=127.0.0.1:$ist" \
        --wsrep-sst-receive-address="127.0.0.1:$sst" --wsrep-cluster-address=gcomm:// --wsrep-new-cluster \
        || return 1
    export ORRERY_GALERA_PORT="$ORRERY_SERVER_PORT" ORRERY_GALERA_SOCKET="$ORRERY_SERVER_SOCKET"
    export ORRERY_GALERA_PID="$ORRERY_SERVER_PID"
    ORRERY_SERVER_PORT="$port" ORRERY_SERVER_SOCKET="$socket" ORRERY_SERVER_PID="$pid"
    # The node serves once it has joined its own cluster.
    if ! wait_for 30 sh -c "mariadb --no-defaults --socket='$ORRERY_GALERA_SOCKET' -uroot -N \
            -e \"show global status like 'wsrep_local_state_comment'\" | grep -q Synced"; then
        echo "the Galera test node did not reach Synced; its log:" >&2
        tail -20 "$ORRERY_ENV_DIR/galera-server/error.log" >&2
        return 1
    fi
}

# launch_test_sshd DIR USER: the two test sshd processes (start_ssh_servers)
# on ports chosen now, with their configs, known_hosts and ssh config.
launch_test_sshd() {
    local dir="$1" user="$2"
    ORRERY_SSH_PORT=$(free_port)
    ORRERY_SSH_NOFORWARD_PORT=$(free_port)
    ORRERY_SSH_INNER_PORT=$(free_port)
    # LogLevel DEBUG1 writes each forward's target to the log (the jump test reads it).
    cat > "$dir/bastion_sshd_config" <<CONF
Port $ORRERY_SSH_PORT
Port $ORRERY_SSH_NOFORWARD_PORT
ListenAddress 127.0.0.1
HostKey $dir/bastion_host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/bastion_sshd.pid
UsePAM no
StrictModes no
PasswordAuthentication yes
PermitRootLogin yes
KbdInteractiveAuthentication no
LogLevel DEBUG1
Match LocalPort $ORRERY_SSH_NOFORWARD_PORT
    AllowTcpForwarding no
CONF
    cat > "$dir/inner_sshd_config" <<CONF
Port $ORRERY_SSH_INNER_PORT
ListenAddress 127.0.0.1
HostKey $dir/inner_host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/inner_sshd.pid
UsePAM no
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
CONF
    {
        local key port
        key=$(cut -d' ' -f1,2 "$dir/bastion_host_key.pub")
        for port in "$ORRERY_SSH_PORT" "$ORRERY_SSH_NOFORWARD_PORT"; do
            echo "[127.0.0.1]:$port $key"
        done
        echo "[127.0.0.1]:$ORRERY_SSH_INNER_PORT $(cut -d' ' -f1,2 "$dir/inner_host_key.pub")"
    } > "$dir/known_hosts"
    cat > "$dir/ssh_config" <<CONF
Host db-bastion
    HostName 127.0.0.1
    Port $ORRERY_SSH_PORT
Host db-noforward
    HostName 127.0.0.1
    Port $ORRERY_SSH_NOFORWARD_PORT
Host db-inner
    HostName 127.0.0.1
    Port $ORRERY_SSH_INNER_PORT
    ProxyJump db-bastion
Host db-passphrase
    HostName 127.0.0.1
    Port $ORRERY_SSH_PORT
    IdentityFile $dir/passphrase_key
Host db-agent
    HostName 127.0.0.1
    Port $ORRERY_SSH_PORT
    IdentityFile $dir/agent_key.pub
Host db-password
    HostName 127.0.0.1
    Port $ORRERY_SSH_PORT
    PubkeyAuthentication no
    PreferredAuthentications password
    NumberOfPasswordPrompts 1
Host *
    User $user
    UserKnownHostsFile $dir/known_hosts
    GlobalKnownHostsFile /dev/null
    IdentityFile $dir/client_key
    IdentitiesOnly yes
    StrictHostKeyChecking ask
    UpdateHostKeys no
CONF
    printf '#!/bin/sh\nexec /usr/bin/ssh -F "${ORRERY_SSH_CONFIG:?}" "$@"\n' > "$dir/bin/ssh"
    chmod 755 "$dir/bin/ssh"
    /usr/sbin/sshd -D -f "$dir/bastion_sshd_config" -E "$dir/bastion_sshd.log" &
    ORRERY_PIDS+=("$!")
    /usr/sbin/sshd -D -f "$dir/inner_sshd_config" -E "$dir/inner_sshd.log" &
    ORRERY_PIDS+=("$!")
}

# Whether the test sshd processes listen on all their ports (within 10 s).
ssh_ports_answer() {
    local port
    for port in "$ORRERY_SSH_PORT" "$ORRERY_SSH_NOFORWARD_PORT" "$ORRERY_SSH_INNER_PORT"; do
        wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" || return 1
    done
}

# start_ssh_servers: OpenSSH servers for the tunnel tests, on loopback ports of
# their own, with host and client keys made here, a private known_hosts and
# ssh config, and an ssh-agent. The first server ("db-bastion") also listens
# on a second port where forwarding is refused ("db-noforward"); the second
# ("db-inner") is reached through the first (ProxyJump). An `ssh` first on
# ORRERY_SSH_BIN runs the system's ssh with the config named by
# ORRERY_SSH_CONFIG, so no test reads or writes the user's own files. Exports
# ORRERY_SSH_DIR, ORRERY_SSH_CONFIG, ORRERY_SSH_BIN, ORRERY_SSH_PORT,
# ORRERY_SSH_NOFORWARD_PORT, ORRERY_SSH_INNER_PORT, ORRERY_SSH_AUTH_SOCK,
# ORRERY_SSH_PASSPHRASE; unsets SSH_AUTH_SOCK.
start_ssh_servers() {
    local dir="$ORRERY_ENV_DIR/ssh" user
    user=$(id -un)
    mkdir -p "$dir/bin" /run/sshd
    chmod 700 "$dir"
    ORRERY_SSH_PASSPHRASE="pass-$RANDOM-$RANDOM"
    (
        set -e
        cd "$dir"
        ssh-keygen -q -t ed25519 -N '' -C orrery-bastion -f bastion_host_key
        ssh-keygen -q -t ed25519 -N '' -C orrery-inner -f inner_host_key
        ssh-keygen -q -t ed25519 -N '' -C orrery-client -f client_key
        ssh-keygen -q -t ed25519 -N "$ORRERY_SSH_PASSPHRASE" -C orrery-passphrase -f passphrase_key
        ssh-keygen -q -t ed25519 -N '' -C orrery-agent -f agent_key
        cat client_key.pub passphrase_key.pub agent_key.pub > authorized_keys
    ) > "$dir/keygen.log" 2>&1 || { cat "$dir/keygen.log" >&2; return 1; }
    # Ports are free when chosen, but another program may take one before
    # sshd binds it: then the servers are started again on others.
    local attempt
    for attempt in 1 2 3; do
        launch_test_sshd "$dir" "$user"
        ssh_ports_answer && break
        if [ "$attempt" = 3 ]; then
            echo "sshd did not start on its ports; its logs:" >&2
            tail -n 5 "$dir"/*sshd.log >&2
            return 1
        fi
        kill -TERM "${ORRERY_PIDS[-1]}" "${ORRERY_PIDS[-2]}" 2>/dev/null || true
        sleep 0.2
    done
    ssh-agent -D -a "$dir/agent.sock" > /dev/null &
    ORRERY_PIDS+=("$!")
    wait_for 10 test -S "$dir/agent.sock" || { echo "ssh-agent did not start" >&2; return 1; }
    SSH_AUTH_SOCK="$dir/agent.sock" ssh-add -q "$dir/agent_key" 2>/dev/null \
        || { echo "ssh-add failed" >&2; return 1; }
    unset SSH_AUTH_SOCK
    export ORRERY_SSH_DIR="$dir" ORRERY_SSH_CONFIG="$dir/ssh_config" ORRERY_SSH_BIN="$dir/bin"
    export ORRERY_SSH_PORT ORRERY_SSH_NOFORWARD_PORT ORRERY_SSH_INNER_PORT ORRERY_SSH_PASSPHRASE
    export ORRERY_SSH_AUTH_SOCK="$dir/agent.sock"
}
