# Installs the Debian packages Orrery needs to build, run and test, when missing.
# Usage: ensure_packages [extra packages...]
ORRERY_PACKAGES="build-essential cmake pkg-config libwxgtk3.2-dev libmariadb-dev libsecret-1-dev libexpat1-dev libsqlite3-dev libssl-dev \
googletest libgtest-dev mariadb-server mariadb-client librsvg2-bin libgtk-3-dev openssh-client nlohmann-json3-dev"
ORRERY_TEST_PACKAGES="xvfb xauth dbus dbus-x11 gnome-keyring imagemagick trayer x11-utils xdotool openssl \
desktop-file-utils appstream openssh-server python3 galera-4 mariadb-backup socat"
# What scripts/package.sh needs besides the build: dpkg-shlibdeps and the
# file type check CPack runs on the installed files.
ORRERY_PACKAGE_PACKAGES="dpkg-dev file"

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into the given folder (extra cmake arguments follow);
# with ORRERY_BUILD_TARGET set, only that target and what it needs; ORRERY_JOBS
# caps the compile jobs (default: one per core).
build_orrery() {
    local dir="$1"; shift
    cmake -S "$ORRERY_ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "${ORRERY_JOBS:-$(nproc)}" ${ORRERY_BUILD_TARGET:+--target "$ORRERY_BUILD_TARGET"}
}
