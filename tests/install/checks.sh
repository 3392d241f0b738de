# Small helpers of the install and package tests: named checks that are
# counted, and a summary line whose status is the test's exit status.
checks_passed=0
checks_failed=0

# check WHAT COMMAND...: runs the command; a failure is reported with WHAT.
check() {
    local what="$1"; shift
    if "$@"; then
        checks_passed=$((checks_passed + 1))
    else
        echo "FAILED: $what" >&2
        checks_failed=$((checks_failed + 1))
    fi
}

# same WHAT EXPECTED ACTUAL
same() {
    if [ "$2" = "$3" ]; then
        checks_passed=$((checks_passed + 1))
    else
        printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
        checks_failed=$((checks_failed + 1))
    fi
}

checks_summary() {
    echo "$checks_passed passed, $checks_failed failed"
    [ "$checks_failed" -eq 0 ]
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
    awk -F= -v key="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# The files a full install holds, relative to the prefix, sorted.
expected_install_files() {
    {
        echo bin/orrery
        echo share/applications/orrery.desktop
        echo share/metainfo/io.github.orrery_desktop.Orrery.metainfo.xml
        echo share/icons/hicolor/scalable/apps/orrery.svg
        local size
        for size in 16 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/orrery.png"
        done
    } | sort
}
