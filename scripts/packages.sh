# Installs the Debian packages that the build and the tests need, when any is missing.
# Sourced by run-tests and run-suite.
kvt_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libx11-dev xvfb
  poppler-utils cups cups-client
  inetutils-telnetd socat vttest libvterm-dev clang libclang-rt-14-dev
  xdm iproute2
)

kvt_install_packages() {
  local missing=()
  for p in "${kvt_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
