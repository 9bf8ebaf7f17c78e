# Sourced by scripts/run, scripts/test, scripts/package and the others: installs the
# Debian/Ubuntu packages that are missing, with sudo when not root. A user who has no sudo gets
# the one command to have run as root, and the calling script stops with status 2 before it
# does anything else.
tessaly_install_packages() {
    local wanted=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev libssl-dev libyaml-cpp-dev libasio-dev "$@")
    local missing=()
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "error: missing packages; as root, run: apt-get install ${missing[*]}" >&2
            exit 2
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# What the sanitizer and fuzzing builds need on top: clang and its runtimes
# (AddressSanitizer, UBSan, ThreadSanitizer, and libFuzzer's
# libclang_rt.fuzzer, all in libclang-rt-14-dev).
tessaly_install_sanitizer_packages() {
    tessaly_install_packages libgtest-dev libgmock-dev clang-14 libclang-rt-14-dev "$@"
}

# Configures (once) a clang build in $1 with the sanitizers $2 ("address,undefined",
# "thread"), the tests, and the fuzz targets when $3 is ON, then builds it, or only the
# targets named after $3.
tessaly_build_sanitized() {
    local build="$1" sanitize="$2" fuzz="$3"
    shift 3
    if [ ! -f "$build/build.ninja" ]; then
        CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DTESSALY_BUILD_TESTS=ON -DTESSALY_BUILD_FUZZ="$fuzz" -DTESSALY_SANITIZE="$sanitize" >/dev/null
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$build" --target "$@"
    else
        cmake --build "$build"
    fi
}

# Sourced by scripts/image and scripts/cluster-test: installs podman and what it runs with, and
# gives it one drop-in of settings (leaving the user's own containers.conf alone). crun cannot
# set the open-files limit where the process may not raise it (a container sandbox), so the
# runtime is runc. Every container gets the same limits, none above what podman itself may
# give: a ward needs a descriptor a device, so up to 65536 of them as the hard limit allows,
# and 32768 processes, podman's own ceiling (the program runs at most 16 threads).
tessaly_setup_podman() {
    tessaly_install_packages podman runc uidmap slirp4netns "$@"
    local dropins="/etc/containers/containers.conf.d"
    [ "$(id -u)" -ne 0 ] && dropins="${XDG_CONFIG_HOME:-$HOME/.config}/containers/containers.conf.d"
    local conf="$dropins/50-tessaly.conf"
    local files hard
    hard="$(ulimit -Hn)"
    files=65536
    [ "$hard" != unlimited ] && [ "$hard" -lt "$files" ] && files="$hard"
    local wanted
    wanted="# Written by tessaly's scripts/deps.sh (tessaly_setup_podman); delete it to undo.
[containers]
default_ulimits = [\"nofile=$files:$files\", \"nproc=32768:32768\"]

[engine]
runtime = \"runc\""
    if [ "$(cat "$conf" 2>/dev/null)" != "$wanted" ]; then
        mkdir -p "$dropins"
        printf '%s\n' "$wanted" >"$conf"
    fi
}
