#!/usr/bin/env bash
# Installs what is missing, builds with -j2 and runs every test through CTest:
#   1. the whole program (window tests under a virtual X server, core, e2e against
#      the simulated modem, oracles against python3 pickle and srec_cat);
#   2. the whole program, the window included, as a Debug build with AddressSanitizer and
#      UBSan, and all its tests (the window's under a virtual X server);
#   3. the libFuzzer targets for a bounded time from their seed corpora;
#   4. the two Debian packages (ondaris-cli, ondaris) made from the main build, which
#      has the hardening flags of dpkg-buildflags: lintian (pedantic), then
#      installed with apt, ondaris-cli first and alone (it must pull no wx or
#      GTK library), used from outside the source tree and removed again.
#   5. windows: the Windows program cross-built with
#      scripts/build-windows.sh, its core tests under Wine, ondaris-cli.exe end to end
#      under Wine against the Linux simulator, and the installed window's start.
#   clean-debian (not run by default: it downloads a Debian 12 and takes minutes):
#      the two packages of the main build on a minimal Debian 12 made with
#      debootstrap (packaging/check_clean_debian.sh; cached in
#      ONDARIS_CLEAN_DEBIAN_CACHE, default /var/cache/ondaris-clean-debian).
# ONDARIS_TEST_STAGES picks stages (default "main asan fuzz package windows").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
STAGES=${ONDARIS_TEST_STAGES:-main asan fuzz package windows}
BUILD=${BUILD_DIR:-build}
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0

stage() { echo; echo "=== $* ==="; }

# The two Debian packages (cli_deb, gui_deb) from the main build, which this
# reuses (a no-op after the main stage).
make_packages() {
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  cmake --build "$BUILD" -j2 || return 1
  rm -f "$BUILD"/package/*.deb
  (cd "$BUILD" && cpack -G DEB >/dev/null) || return 1
  cli_deb=$(ls "$BUILD"/package/ondaris-cli_*.deb 2>/dev/null | head -1)
  gui_deb=$(ls "$BUILD"/package/ondaris_*.deb 2>/dev/null | head -1)
  [ -n "$cli_deb" ] && [ -n "$gui_deb" ] || { echo "the two packages were not made"; return 1; }
}

if [[ " $STAGES " == *" main "* ]]; then
  stage "build and test: whole program"
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD" -j2
  (cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 --timeout 600) || status=1
fi

if [[ " $STAGES " == *" asan "* ]]; then
  # Debug, so that no inlining hides a one-definition or lifetime fault (two
  # classes of one name once crashed File > Save in Debug builds only).
  stage "build and test: the whole program, the window included, Debug with ASan + UBSan"
  cmake -S . -B "$BUILD-asan" -DCMAKE_BUILD_TYPE=Debug -DONDARIS_GUI=ON -DONDARIS_SANITIZE=ON
  cmake --build "$BUILD-asan" -j2
  # Leak detection stays on; only what the toolkit's own libraries keep until
  # the process ends is suppressed (the file names each library and why).
  lsan_options="suppressions=$PWD/tests/gui/lsan.supp:print_suppressions=0"
  # The timing tests measure wall and CPU time, which the sanitizers inflate.
  (cd "$BUILD-asan" && LSAN_OPTIONS=${LSAN_OPTIONS:-$lsan_options} \
     xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 --timeout 600 -E 'PerformanceTest') || status=1
fi

if [[ " $STAGES " == *" fuzz "* ]]; then
  stage "fuzz: every parser of outside input, bounded time each"
  CC=clang CXX=clang++ cmake -S . -B "$BUILD-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDARIS_GUI=OFF -DONDARIS_FUZZ=ON
  cmake --build "$BUILD-fuzz" -j2 --target fuzz_targets
  (cd "$BUILD-fuzz" && ctest --output-on-failure -j2 -L fuzz) || status=1
fi

if [[ " $STAGES " == *" package "* ]]; then
  stage "Debian package: lintian, install with apt, use the installed programs, remove"
  started=$SECONDS
  if ! make_packages; then
    status=1
  else
    echo "$cli_deb"; echo "$gui_deb"
    # Pedantic: every tag counts, each remaining one is explained in an override.
    lintian --pedantic --info --fail-on error,warning,info,pedantic "$cli_deb" "$gui_deb" || status=1
    packaging/check_package.sh "$cli_deb" "$gui_deb" \
      "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")" || status=1
  fi
  echo "package stage: $((SECONDS - started)) s"
fi

if [[ " $STAGES " == *" clean-debian "* ]]; then
  stage "clean Debian 12: the packages on a bare system, a user outside dialout, the desktop entry"
  started=$SECONDS
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 debootstrap >/dev/null || status=1
  if ! make_packages; then
    status=1
  else
    packaging/check_clean_debian.sh "$cli_deb" "$gui_deb" \
      "${ONDARIS_CLEAN_DEBIAN_CACHE:-/var/cache/ondaris-clean-debian}" || status=1
  fi
  echo "clean-debian stage: $((SECONDS - started)) s"
fi

if [[ " $STAGES " == *" windows "* ]]; then
  stage "Windows: cross-build, core tests and ondaris-cli.exe end to end under Wine"
  started=$SECONDS
  # The Linux simulator and CLI that the Windows program is compared with.
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j2 --target ondaris-modem-sim ondaris-cli
  WIN_BUILD=${WINDOWS_BUILD_DIR:-build-windows}
  if WINDOWS_BUILD_DIR=$WIN_BUILD JOBS=2 scripts/build-windows.sh --package; then
    scripts/windows/test-under-wine.sh core "$WIN_BUILD" || status=1
    scripts/windows/test-under-wine.sh cli "$WIN_BUILD" "$BUILD" || status=1
    scripts/windows/test-under-wine.sh window "$WIN_BUILD" || status=1
  else
    status=1
  fi
  echo "windows stage: $((SECONDS - started)) s"
fi

exit $status
