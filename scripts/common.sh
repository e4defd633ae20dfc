# Shared by scripts/test and scripts/try (sourced, not run): the Debian
# packages the build needs, and the build itself.

PACKAGES=(cmake make ninja-build ccache g++ qt6-base-dev libgtest-dev)

# Installs the packages that are missing; does nothing when all are there.
ensure_packages() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
        dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed' || missing+=("$package")
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing the missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# build_in DIR [CMAKE-OPTION...] [-- TARGET...]
# Configures the build folder DIR (RelWithDebInfo unless it was configured
# before) with the options, and builds the targets, or everything when none
# is given.
build_in() {
    local dir=$1 options=() targets=()
    shift
    while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    if [ "$#" -gt 0 ]; then
        shift
        if [ "$#" -gt 0 ]; then
            targets=(--target "$@")
        fi
    fi
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    fi
    use_ccache
    cmake -S . -B "$dir" "${options[@]}"
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}

# Compiles through ccache when the machine has it (CMake takes the launcher
# from the environment when it configures a build folder). Precompiled
# headers are cached only when ccache is told to accept them.
use_ccache() {
    if command -v ccache >/dev/null; then
        export CMAKE_CXX_COMPILER_LAUNCHER=ccache
        export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        # Paths below the sources are hashed relative to the build folder,
        # so the presets' build folders (same sources, same flags but for
        # one file) share one another's objects.
        export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    fi
}
