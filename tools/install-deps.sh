#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing this project needs.
#
#   bash tools/install-deps.sh                 everything: both builds, every test stage
#   bash tools/install-deps.sh --native-only   only what the native build needs
#
# Safe to run again: apt is left alone when every package is already installed,
# and the Wine prefix is set up only once.
set -euo pipefail

native_only=0
for arg in "$@"; do
    case "$arg" in
        --native-only) native_only=1 ;;
        -h | --help)
            sed -n '2,8s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        *)
            echo "install-deps: unknown argument: $arg" >&2
            exit 2
            ;;
    esac
done

packages=(cmake ninja-build g++)
if ((!native_only)); then
    packages+=(
        googletest libgtest-dev libbenchmark-dev catch2
        zlib1g-dev
        g++-mingw-w64-x86-64-posix
        wine wine64
        clang libclang-rt-14-dev clang-16 libclang-rt-16-dev clang-format llvm
        python3
        ncurses-bin ncurses-base ncurses-term
        unicode-data
        jq libxml2-utils python3-junitparser
        bazel-bootstrap
        git pkgconf ccache
        locales
    )
fi

is_installed() {
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" == installed ]]
}

missing=()
for package in "${packages[@]}"; do
    is_installed "$package" || missing+=("$package")
done

if ((${#missing[@]})); then
    as_root=()
    if ((EUID != 0)); then
        if command -v sudo >/dev/null 2>&1; then
            as_root=(sudo)
        else
            echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2
            exit 1
        fi
    fi
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # A failed index refresh is not fatal by itself: the cached lists may still do.
    "${as_root[@]}" apt-get update -q ||
        echo "install-deps: warning: apt-get update failed; trying the cached package lists" >&2
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "install-deps: all ${#packages[@]} packages already installed"
fi

# A locale with a decimal comma, for the unit tests that check the reports' numbers do not
# follow the C locale (they are skipped without one). Failure here is not fatal.
if ((!native_only)) && command -v localedef >/dev/null 2>&1 &&
    ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "install-deps: generating the locale de_DE.UTF-8"
    as_root=()
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 ||
        echo "install-deps: warning: generating de_DE.UTF-8 failed" >&2
fi

# Create the Wine prefix now, so that the first program run under Wine does not
# pay for it (and cannot time out because of it). Failure here is not fatal.
if ((!native_only)) && command -v wineboot >/dev/null 2>&1; then
    home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
    prefix="${WINEPREFIX:-$home/.wine}"
    if [[ ! -f "$prefix/system.reg" ]]; then
        echo "install-deps: initialising the Wine prefix $prefix"
        if HOME="$home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
            timeout 300 wineboot -i </dev/null >/dev/null 2>&1; then
            HOME="$home" timeout 60 wineserver -w >/dev/null 2>&1 || true
        else
            echo "install-deps: warning: Wine prefix initialisation failed" >&2
        fi
    fi
fi
