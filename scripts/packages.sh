# Installs the Debian packages that the build and the tests need, when any is missing.
# Sourced by run-tests and run-suite.
kvt_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxfixes-dev xvfb openbox xdotool x11-utils
  poppler-utils cups cups-client
  inetutils-telnetd socat vttest libvterm-dev clang libclang-rt-14-dev
  tftp-hpa atftp tftpd-hpa finger fingerd iproute2 rsh-server
  xdm
  vsftpd curl
  libcurl4-openssl-dev libarchive-dev
  python3-pyftpdlib
  strace
  rxvt-unicode stterm inetutils-telnet
)

# Peers that cannot be installed beside the packages above (LPRng conflicts with CUPS): fetched
# from the mirror and unpacked, never installed, where the tests look for them.
kvt_peers_dir="${KVT_PEERS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvt/peers}"
kvt_fetch_peers() {
  [ -x "$kvt_peers_dir/lprng/usr/sbin/lpd" ] && return 0
  local work
  work=$(mktemp -d) || return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # A fresh machine has no package lists yet.
  (cd "$work" && apt-get download lprng >/dev/null 2>&1) ||
    { $sudo apt-get update -qq >/dev/null 2>&1; (cd "$work" && apt-get download lprng >/dev/null 2>&1) || true; }
  if ls "$work"/lprng_*.deb >/dev/null 2>&1 && dpkg-deb -x "$work"/lprng_*.deb "$work/lprng"; then
    mkdir -p "$kvt_peers_dir"
    rm -rf "$kvt_peers_dir/lprng"
    mv "$work/lprng" "$kvt_peers_dir/lprng"
  else
    echo "LPRng could not be fetched: its peer tests will skip"
  fi
  rm -rf "$work"
}

kvt_install_packages() {
  kvt_fetch_peers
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
