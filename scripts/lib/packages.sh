# Sourced by the scripts: installs Debian packages that are missing, and only those.
# apt-get update runs once, and only when something has to be installed.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

armafit_apt_updated=0
apt_update_once() {
  if [ "$armafit_apt_updated" -eq 0 ]; then
    as_root apt-get update -qq
    armafit_apt_updated=1
  fi
}

# ensure_packages PKG...: installs those of the named packages that are not installed.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  apt_update_once
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ensure_architecture ARCH: adds a foreign dpkg architecture (for 32-bit Windows tools).
ensure_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx "$1"; then
    as_root dpkg --add-architecture "$1"
    armafit_apt_updated=0
  fi
}

# What the demo's build needs: the library, the example host and the tool (dlib and
# Boost.Math are header-only), and nothing of the tests or the Python module.
armafit_demo_packages=(cmake make g++ gcc libdlib-dev libboost-dev)
# What building the library, the Python module and the tests needs on Debian 12.
armafit_build_packages=("${armafit_demo_packages[@]}" libgtest-dev libmpfr-dev libgmp-dev python3
  python3-dev python3-numpy pybind11-dev python3-pybind11)
