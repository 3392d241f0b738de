#!/usr/bin/env bash
# scripts/package.sh makes orrery_<version>_<arch>.deb: it lists the program,
# the desktop entry, the icons and the AppStream data, depends on the
# libraries the program links, and its program runs when unpacked.
# Usage: package_test.sh SOURCE_DIR VERSION
set -uo pipefail
SOURCE="$1" VERSION="$2"
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d /tmp/orrery-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! deb=$("$SOURCE/scripts/package.sh" "$work/out" 2> "$work/package.log"); then
    tail -40 "$work/package.log" >&2
    echo "FAILED: scripts/package.sh"
    exit 1
fi
same "the printed path is the package" "$work/out/orrery_${VERSION}_$(dpkg --print-architecture).deb" "$deb"
check "the package exists" test -f "$deb"

same "Package" "orrery" "$(dpkg-deb --field "$deb" Package)"
same "Version" "$VERSION" "$(dpkg-deb --field "$deb" Version)"
depends=$(dpkg-deb --field "$deb" Depends)
depended=$(tr ',' '\n' <<< "$depends" | awk '{ print $1 }')
for library in libc6 libstdc++6 libmariadb3 libsecret-1-0 libwxgtk3.2-1; do
    check "Depends names $library ($depends)" grep -qxF "$library" <<< "$depended"
done

expected=$(expected_install_files | sed 's|^|usr/|')
same "dpkg-deb --contents" "$expected" \
    "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./||' | sort)"

mkdir -p "$work/root"
check "dpkg-deb -x" dpkg-deb -x "$deb" "$work/root"
same "the unpacked program's --version" "Orrery $VERSION" \
    "$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/orrery" --version)"
same "the program is stripped" "" "$(file "$work/root/usr/bin/orrery" | grep -o 'not stripped')"

checks_summary
