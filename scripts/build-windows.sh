#!/usr/bin/env bash
# Cross-builds Ondaris for 64-bit Windows on Debian 12:
#   1. installs the cross compiler, Wine and NSIS with apt-get (printing what it installs);
#   2. builds the static dependencies once into build-windows/deps/<versions>/
#      (wxWidgets MSW and libpng from Debian's source packages, GoogleTest from
#      /usr/src/googletest, Graphviz by scripts/windows/deps-graphviz.sh where that exists);
#      a second run with the same versions reuses them;
#   3. cross-builds the program into build-windows/ (cmake/mingw64.cmake) and, with
#      --package, makes the installer and the portable zip in build-windows/package/.
# JOBS (default 2) sets the parallel jobs of every build; DEPS_JOBS those of the dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
OUT=$(realpath -m "${WINDOWS_BUILD_DIR:-$SRC/build-windows}")
JOBS=${JOBS:-2}
DEPS_JOBS=${DEPS_JOBS:-$JOBS}
HOST=x86_64-w64-mingw32
PACKAGE=0
for arg in "$@"; do
  case $arg in
    --package) PACKAGE=1 ;;
    *) echo "build-windows: unknown argument $arg" >&2; exit 2 ;;
  esac
done
say() { echo "build-windows: $*"; }

# --- 1. packages ---------------------------------------------------------------
# The cross compiler and the static zlib; Wine and NSIS; Debian's source tools; the
# header-only libraries, GoogleTest's source and the build tools; what the tests
# under Wine use (a virtual display, xdotool, srec_cat for a firmware image).
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
          wine wine64 nsis
          dpkg-dev cmake make python3 gettext python3-markdown googletest libboost-dev nlohmann-json3-dev libcli11-dev libtomlplusplus-dev
          xvfb xauth xdotool srecord)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing: ${missing[*]}"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  say "all packages present"
fi

# --- 2. dependencies, cached by their versions --------------------------------------
# Debian's source packages are fetched through a private sources list and lists
# folder (kept in the cache), so the system's apt configuration is never changed.
APT=$OUT/deps/apt
apt_private=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts="$APT/parts"
             -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache")
if [ ! -f "$APT/.updated" ]; then
  mkdir -p "$APT/parts" "$APT/lists/partial" "$APT/cache/archives/partial"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } > "$APT/sources.list"
  say "reading Debian's source lists into $APT"
  apt-get "${apt_private[@]}" update -qq
  touch "$APT/.updated"
fi
srcver() { # the newest source version of a package in the private lists
  apt-cache "${apt_private[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}
WX_VERSION=$(srcver wxwidgets3.2)
PNG_VERSION=$(srcver libpng1.6)
GTEST_VERSION=$(dpkg-query -W -f='${Version}' googletest)
GCC_VERSION=$($HOST-g++-posix -dumpversion)
KEY="gcc$GCC_VERSION-wx$WX_VERSION-png$PNG_VERSION-gtest$GTEST_VERSION"
DEPS=$OUT/deps/$KEY
WORK=$OUT/deps/work
mkdir -p "$DEPS" "$WORK"
export PATH=/usr/lib/wine:$PATH

fetch_source() { # package version
  local pkg=$1 ver=$2
  if ! ls "$WORK/${pkg}_${ver#*:}.dsc" >/dev/null 2>&1; then
    say "fetching the source of $pkg $ver"
    (cd "$WORK" && apt-get "${apt_private[@]}" source --download-only -qq "$pkg=$ver")
  fi
  rm -rf "$WORK/$pkg"
  (cd "$WORK" && dpkg-source --no-check -x "${pkg}_${ver#*:}.dsc" "$pkg" >/dev/null)
}

cross_env=(CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix
           CPPFLAGS=-I$DEPS/include LDFLAGS=-L$DEPS/lib)

if [ ! -f "$DEPS/.png-done" ]; then
  started=$SECONDS
  fetch_source libpng1.6 "$PNG_VERSION"
  (cd "$WORK/libpng1.6" && env "${cross_env[@]}" ./configure --host=$HOST --prefix="$DEPS" \
       --disable-shared --enable-static >"$WORK/png-configure.log" &&
   make -j"$DEPS_JOBS" >"$WORK/png-make.log" 2>&1 && make install >"$WORK/png-install.log" 2>&1)
  touch "$DEPS/.png-done"
  say "libpng built in $((SECONDS - started)) s"
fi

if [ ! -f "$DEPS/.wx-done" ]; then
  started=$SECONDS
  fetch_source wxwidgets3.2 "$WX_VERSION"
  mkdir -p "$WORK/wx-build"
  (cd "$WORK/wx-build" && env "${cross_env[@]}" ../wxwidgets3.2/configure --host=$HOST --prefix="$DEPS" \
       --with-msw --disable-shared --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff \
       --without-expat --with-regex=builtin --disable-webview --disable-mediactrl --disable-stc \
       --disable-richtext --disable-propgrid --disable-ribbon --disable-xrc --disable-html \
       --disable-sockets >"$WORK/wx-configure.log" &&
   make -j"$DEPS_JOBS" >"$WORK/wx-make.log" 2>&1 && make install >"$WORK/wx-install.log" 2>&1)
  touch "$DEPS/.wx-done"
  say "wxWidgets built in $((SECONDS - started)) s"
fi

if [ ! -f "$DEPS/.gtest-done" ]; then
  started=$SECONDS
  cmake -S /usr/src/googletest -B "$WORK/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$WORK/gtest-build" -j"$DEPS_JOBS" >/dev/null
  cmake --install "$WORK/gtest-build" >/dev/null
  touch "$DEPS/.gtest-done"
  say "GoogleTest built in $((SECONDS - started)) s"
fi

# The header-only libraries are the same on both systems: Debian's headers and
# CMake files are linked into the prefix, so that nothing else of /usr/include
# (the build machine's C library) is ever seen by the cross compiler.
mkdir -p "$DEPS/include" "$DEPS/share/cmake"
for dir in boost nlohmann CLI toml++; do ln -sfn "/usr/include/$dir" "$DEPS/include/$dir"; done
for dir in nlohmann_json CLI11; do ln -sfn "/usr/share/cmake/$dir" "$DEPS/share/cmake/$dir"; done

# Graphviz gets a prefix of its own: its script empties its prefix's lib/ and
# include/ before a build. It keeps its own stamp and skips a build it has made.
GRAPHVIZ=OFF
GRAPHVIZ_PREFIX=$DEPS/graphviz
if [ -x scripts/windows/deps-graphviz.sh ]; then
  started=$SECONDS
  scripts/windows/deps-graphviz.sh -j"$DEPS_JOBS" "$GRAPHVIZ_PREFIX"
  say "Graphviz ready in $((SECONDS - started)) s"
  GRAPHVIZ=ON
fi
say "dependencies in $DEPS"

# --- 3. the program --------------------------------------------------------------
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$SRC}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# pkg-config (Graphviz's libgvc) looks in the prefix only, never at the build machine's libraries.
export PKG_CONFIG_LIBDIR=$DEPS/lib/pkgconfig:$GRAPHVIZ_PREFIX/lib/pkgconfig
cmake -S "$SRC" -B "$OUT" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/mingw64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DONDARIS_WINDOWS_DEPS="$DEPS;$GRAPHVIZ_PREFIX" -DwxWidgets_CONFIG_EXECUTABLE="$DEPS/bin/wx-config" \
      -DONDARIS_GRAPHVIZ=$GRAPHVIZ >/dev/null
cmake --build "$OUT" -j"$JOBS"
if [ $PACKAGE = 1 ]; then
  rm -f "$OUT"/package/Ondaris-*-win64.*
  (cd "$OUT" && cpack -G "NSIS;ZIP" >/dev/null)
  ls -l "$OUT"/package/Ondaris-*-win64.*
fi
say "done: $OUT/cli/ondaris-cli.exe $OUT/ondaris/ondaris.exe"
