# lib.sh: what the README's two commands share: installing the Debian
# packages that are missing, and configuring and building the tree.
# Sourced by scripts/run and scripts/test.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${MASTERTEST_BUILD:-$ROOT/build}

# Packages to build the console and its tests.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev
                libbenchmark-dev fonts-liberation bash-completion libpci-dev strace go-md2man
                pybind11-dev python3-dev python3-pytest)

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Updating the package lists first (apt-get update, quiet: up to a minute)"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Generates the locale with a decimal comma that the number tests run
# under (fr_FR.UTF-8), when it is missing.
ensure_comma_locale() {
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8' && return 0
    ensure_packages locales
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Generating the locale fr_FR.UTF-8 for the number tests"
    "${sudo[@]}" sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
}

# What build_tree builds: every target when empty, else these and what they
# need.
BUILD_TARGETS=()

# Configures (once) and builds the tree into $BUILD_DIR, showing progress.
build_tree() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        echo "Configuring the build in $BUILD_DIR (the first build of everything takes a few minutes)"
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    local targets=()
    [ ${#BUILD_TARGETS[@]} -gt 0 ] && targets=(--target "${BUILD_TARGETS[@]}")
    echo "Building in $BUILD_DIR (ninja counts the steps: [done/all])"
    cmake --build "$BUILD_DIR" "${targets[@]}"
}
