#!/usr/bin/env bash
# Builds Orrery and makes its Debian package; prints the package's path.
#   scripts/package.sh [OUTPUT_FOLDER]    (default: build/package)
# Install it with:  sudo apt-get install ./orrery_<version>_<arch>.deb
set -euo pipefail
ORRERY_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ORRERY_ROOT/scripts/lib/packages.sh"

case "${1:-}" in
    -h|--help) sed -n '2,4p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1 (try --help)" >&2; exit 2 ;;
esac
out="${1:-$ORRERY_ROOT/build/package}"

ensure_packages $ORRERY_PACKAGES $ORRERY_PACKAGE_PACKAGES >&2
BUILD="$ORRERY_ROOT/build"
build_orrery "$BUILD" >&2

mkdir -p "$out"
out=$(cd "$out" && pwd)
# Only this run's package is left in the folder, so its name is known.
rm -rf "$out/_CPack_Packages"
rm -f "$out"/orrery_*.deb
( cd "$BUILD" && cpack -G DEB -B "$out" ) >&2
rm -rf "$out/_CPack_Packages"
packages=("$out"/orrery_*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "cpack made no single orrery package in $out" >&2
    exit 1
fi
echo "${packages[0]}"
