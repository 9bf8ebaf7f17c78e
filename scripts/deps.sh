# Sourced by scripts/run and scripts/test: installs the Debian/Ubuntu packages
# that are missing, with sudo when not root.
tessaly_install_packages() {
    local wanted=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev libssl-dev "$@")
    local missing=()
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
