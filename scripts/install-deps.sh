#!/usr/bin/env bash
# Installs the Debian packages that are missing, printing them first.
#   scripts/install-deps.sh run    what building and running the programs needs
#   scripts/install-deps.sh test   that and what the tests, the sanitizer and fuzz
#                                  builds and the package checks need (the default)
# It waits up to 5 minutes for another apt or dpkg to let go of the lock, and
# sets up the it_IT.UTF-8 locale that the Italian window needs (with the
# `locales` package when the system lacks it).
set -euo pipefail
set_name=${1:-test}
run_packages=(
  build-essential cmake ccache pkg-config dpkg-dev gzip
  libwxgtk3.2-dev libserialport-dev libboost-dev nlohmann-json3-dev libcli11-dev libgraphviz-dev libtomlplusplus-dev
  gettext python3-markdown
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool srecord python3 python3-serial
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian man-db bash-completion
  libxml2-utils shared-mime-info libglib2.0-bin
)
case $set_name in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  -h | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "install-deps: unknown set '$set_name' (run or test)" >&2; exit 2 ;;
esac
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
updated=""
install() {
  echo "install-deps: installing: $*"
  [ -n "$updated" ] || { apt_get update -qq || true; updated=1; }
  apt_get install -y -qq "$@"
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  install "${missing[@]}"
else
  echo "install-deps: all packages of the '$set_name' set present"
fi

# Italian texts need the system's it_IT.UTF-8 locale (wxLocale refuses a language the C library lacks).
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  # localedef needs the locale sources of the `locales` package.
  [ -e /usr/share/i18n/locales/it_IT ] || installed locales || install locales || true
  echo "install-deps: generating the it_IT.UTF-8 locale"
  $SUDO localedef -i it_IT -f UTF-8 it_IT.UTF-8 ||
    echo "install-deps: could not generate it_IT.UTF-8; the window will stay English in Italian (and those tests are skipped)"
fi
