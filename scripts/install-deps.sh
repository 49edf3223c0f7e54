#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, printing what is missing.
set -euo pipefail
packages=(
  build-essential cmake ccache pkg-config
  libwxgtk3.2-dev libserialport-dev libboost-dev nlohmann-json3-dev libcli11-dev libgraphviz-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext xvfb xauth srecord python3 python3-serial
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream lintian man-db bash-completion xdotool
)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "install-deps: installing: ${missing[*]}"
  :
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
else
  echo "install-deps: all packages present"
fi
# Italian texts need the system's it_IT.UTF-8 locale (wxLocale refuses a language the C library lacks).
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  echo "install-deps: generating the it_IT.UTF-8 locale"
  ${SUDO:-} localedef -i it_IT -f UTF-8 it_IT.UTF-8 || echo "install-deps: could not generate it_IT.UTF-8; Italian window tests will be skipped"
fi
