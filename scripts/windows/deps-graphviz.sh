#!/usr/bin/env bash
# Cross-builds the part of Graphviz that Ondaris uses, statically, for
# x86_64-w64-mingw32, from Debian's own graphviz source package, and installs it
# into PREFIX (lib/, lib/pkgconfig/libgvc.pc, include/graphviz/).
#
#   scripts/windows/deps-graphviz.sh [-jN] [--smoke] PREFIX
#
# Built: cdt, cgraph, pathplan, xdot, gvc (with Graphviz's internal common, pack,
# label and ortho inside, as its own libgvc has them), the dot layout plugin
# (with dotgen) and the core renderer plugin (svg, dot, xdot, plain, json, ...).
# Not built: cairo, pango, gd, expat, zlib, ltdl. So on Windows there is no PNG,
# no HTML-like labels (<...> labels; the program's labels are quoted strings),
# no compressed svgz, and text widths come from Graphviz's built-in font metrics
# instead of pango's: the SVG's coordinates differ from the Linux ones, the DOT
# text does not.
#
# The build is skipped when PREFIX/.stamp names the same source version and
# the same recipe (this script and graphviz/CMakeLists.txt beside it).
# --smoke also builds graphviz_smoke.c against the result and runs it under Wine
# (in a private mount namespace where every serial device node is /dev/null).
#
# ---- Using it from a program ------------------------------------------------
# On Linux rules/CMakeLists.txt takes libgvc through pkg-config (-lgvc -lcgraph
# -lcdt) and Graphviz loads its plugins at run time from its plugin folder
# (config6a beside them), which is why gvContext() finds dot and svg there.
#
# Here the link line is, in this order (static archives: each library before
# the ones it uses; no extra system libraries, -lm is part of the C runtime;
# the result needs only KERNEL32.dll and msvcrt.dll):
#
#   -L$PREFIX/lib -lgvplugin_dot_layout -lgvplugin_core -lgvc -lxdot -lpathplan -lcgraph -lcdt
#
# Include path: -I$PREFIX/include (for <graphviz/gvc.h>) and -I$PREFIX/include/graphviz.
# pkg-config gives both: PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig pkg-config --cflags --libs libgvc
# (so CMake's pkg_check_modules(GVC REQUIRED IMPORTED_TARGET libgvc) works unchanged
# with that variable set, provided PREFIX is in the toolchain's CMAKE_FIND_ROOT_PATH:
# with CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY the archives are not found otherwise).
# The headers are patched for static use: no __declspec(dllimport), no defines needed.
#
# There is no plugin loading at run time: gvContext() finds no plugins at all
# (gvLayout fails with "Layout type: "dot" not recognized"). Hand the linked-in
# plugins over instead.
# The names must be exactly these (Graphviz takes entries named g..._LTX_library):
#
#   #include <graphviz/gvc.h>
#   #ifdef __cplusplus
#   extern "C" {
#   #endif
#   extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
#   extern gvplugin_library_t gvplugin_core_LTX_library;
#   #ifdef __cplusplus
#   }
#   #endif
#   static const lt_symlist_t builtinPlugins[] = {
#       {"gvplugin_dot_layout_LTX_library", (void*)&gvplugin_dot_layout_LTX_library},
#       {"gvplugin_core_LTX_library", (void*)&gvplugin_core_LTX_library},
#       {0, 0}};
#   GVC_t* gvc = gvContextPlugins(builtinPlugins, 0);   /* instead of gvContext() */
#
# (Do not name the table lt_preloaded_symbols: gvcext.h already declares that
# name, as a non-const extern C array.) Formats that are not built, png among
# them, fail in gvRenderData with "renderer for png is unavailable".
# gvRenderData gives LF line ends: write the bytes to a file opened in binary
# mode to keep them identical to Linux.
# -----------------------------------------------------------------------------
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="${JOBS:-$(nproc)}"
SMOKE=0
PREFIX=""
for arg in "$@"; do
    case "$arg" in
        --smoke) SMOKE=1 ;;
        -j*) JOBS="${arg#-j}" ;;
        -h|--help) sed -n '2,20p' "${BASH_SOURCE[0]}"; exit 0 ;;
        -*) echo "deps-graphviz: unknown option $arg" >&2; exit 2 ;;
        *) PREFIX="$arg" ;;
    esac
done
if [ -z "$PREFIX" ]; then
    echo "usage: $0 [-jN] [--smoke] PREFIX" >&2
    exit 2
fi
mkdir -p "$PREFIX"
PREFIX="$(cd "$PREFIX" && pwd)"
HOST=x86_64-w64-mingw32
CC="$HOST-gcc-posix"
START=$(date +%s)

say() { echo "deps-graphviz: $*"; }

# Installs the Debian packages that are missing, saying which.
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
    fi
}

need_packages gcc-mingw-w64-x86-64-posix bison flex perl gawk cmake make dpkg-dev
[ "$SMOKE" = 1 ] && need_packages wine64 python3

# ---- which graphviz Debian has ---------------------------------------------
# A private sources list and lists folder: the system's apt configuration is
# never touched, yet apt can find the source package.
APTDIR="$PREFIX/.apt"
mkdir -p "$APTDIR/lists/partial"
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
cat > "$APTDIR/sources.list" <<EOF
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian $CODENAME main
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian $CODENAME-updates main
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian-security $CODENAME-security main
EOF
APT_OPTS=(-o "Dir::Etc::SourceList=$APTDIR/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$APTDIR/lists" -o APT::Sandbox::User=root)

RECIPE="$(cat "${BASH_SOURCE[0]}" "$HERE/graphviz/CMakeLists.txt" | sha256sum | cut -c1-16)"
if apt-get "${APT_OPTS[@]}" -q update >"$APTDIR/update.log" 2>&1; then
    VERSION="$(apt-cache "${APT_OPTS[@]}" showsrc graphviz |
               awk '/^Version:/ {print $2}' | sort -V | tail -1)"
    [ -n "$VERSION" ] || { say "apt knows no graphviz source package"; exit 1; }
elif [ -f "$PREFIX/.stamp" ]; then
    say "apt-get update failed (see $APTDIR/update.log); keeping the build in $PREFIX"
    VERSION="$(sed -n 's/^graphviz //p' "$PREFIX/.stamp")"
else
    cat "$APTDIR/update.log" >&2
    say "apt-get update failed and nothing is built yet"
    exit 1
fi
STAMP="graphviz $VERSION
recipe $RECIPE
host $HOST"

if [ -f "$PREFIX/.stamp" ] && [ "$(cat "$PREFIX/.stamp")" = "$STAMP" ]; then
    say "graphviz $VERSION already built in $PREFIX"
else
    # ---- fetch and unpack ---------------------------------------------------
    WORK="$PREFIX/.work"
    rm -rf "$WORK" "$PREFIX/lib" "$PREFIX/include" "$PREFIX/.stamp"
    mkdir -p "$WORK/download" "$WORK/gen"
    say "fetching graphviz $VERSION source"
    (cd "$WORK/download" && apt-get "${APT_OPTS[@]}" -q source --download-only "graphviz=$VERSION" >/dev/null)
    # dpkg-source applies Debian's patches, so this is the code Debian ships.
    # (apt already checked the files against the signed archive index; the
    # maintainer's own signature on the .dsc cannot be checked without his key.)
    dpkg-source -q -x "$WORK"/download/graphviz_*.dsc "$WORK/src" >"$WORK/unpack.log" 2>&1 ||
        { cat "$WORK/unpack.log" >&2; exit 1; }
    SRC="$WORK/src"
    GEN="$WORK/gen"

    # ---- patch for a static Windows library ---------------------------------
    # The headers declare everything __declspec(dllimport) on Windows unless one
    # of several build-only macros is set, which would make every caller look for
    # a DLL. For static archives a declaration is a plain extern, as on Linux.
    find "$SRC/lib" -name '*.h' -exec perl -pi -e '
        s/^(\s*#\s*define\s+\w+\s+)__declspec\(dll(?:im|ex)port\)/${1}extern/;
        s/^__declspec\(dllimport\)\s+lt_symlist_t/extern lt_symlist_t/;
        s/^lt_symlist_t lt_preloaded_symbols\[\];/extern lt_symlist_t lt_preloaded_symbols[];/;
    ' {} +
    # The plugin tables are ordinary data of the archive, not DLL exports.
    perl -pi -e 's/__declspec\(dllexport\)//' \
        "$SRC/plugin/core/gvplugin_core.c" "$SRC/plugin/dot_layout/gvplugin_dot_layout.c"
    if grep -q '__declspec(dllimport)' "$SRC"/lib/{cdt,cgraph,pathplan,xdot,common,gvc,pack,label,ortho}/*.h ||
       [ "$(grep -c 'regcomp(' "$SRC/lib/gvc/gvusershape.c")" != 1 ] ||
       ! grep -qF 'svg_attr_value_re = "([a-z][a-zA-Z]*)=\"([^\"]*)\""' "$SRC/lib/gvc/gvusershape.c"; then
        say "the patches for a static Windows build no longer apply to graphviz $VERSION"
        exit 1
    fi

    # ---- generated sources --------------------------------------------------
    # The same steps as Graphviz's own build: parsers with their own prefixes,
    # the sorted colour table and PostScript font table.
    (cd "$GEN" &&
        bison -y -d -o cg.tab.c "$SRC/lib/cgraph/grammar.y" &&
        sed -e 's/yy/aag/g' -e 's/unsigned long int/uint64_t/g' -e 's/unsigned long/uint64_t/g' cg.tab.c > grammar.c &&
        sed -e 's/yy/aag/g' -e 's/unsigned long int/uint64_t/g' -e 's/unsigned long/uint64_t/g' cg.tab.h > grammar.h &&
        flex -i -o lex.cg.c "$SRC/lib/cgraph/scan.l" &&
        sed -e 's/yy/aag/g' -e '/extern.*isatty/d' lex.cg.c > scan.c &&
        bison -y -d -o html.tab.c "$SRC/lib/common/htmlparse.y" &&
        sed -e 's/yy/html/g' -e 's/unsigned long int/uint64_t/g' -e 's/unsigned long/uint64_t/g' html.tab.c > htmlparse.c &&
        sed -e 's/yy/html/g' -e 's/unsigned long int/uint64_t/g' -e 's/unsigned long/uint64_t/g' html.tab.h > htmlparse.h &&
        gawk -f "$SRC/awk/brewer.awk" "$SRC/lib/common/brewer_colors" > brewer_lib &&
        gawk -f "$SRC/awk/svgcolor.awk" "$SRC/lib/common/svgcolor_names" > svgcolor_lib &&
        cat brewer_lib svgcolor_lib "$SRC/lib/common/color_names" | LC_ALL=C sort > color_lib &&
        gawk -f "$SRC/awk/colortbl.awk" color_lib > colortbl.h &&
        cp "$SRC/lib/common/ps_fontmap.txt" ps_font_equiv.h &&
        (cd "$SRC/lib/common" && perl ./mksvgfonts.pl fontmap.cfg ps_font_equiv.txt) | LC_ALL=C sort >> ps_font_equiv.h
    ) 2>"$WORK/generate.log" || { cat "$WORK/generate.log" >&2; exit 1; }
    (cd "$SRC/plugin/core" && gawk -f "$SRC/awk/stringize.awk" ps.txt > "$GEN/ps.h")
    # MinGW has no <regex.h>. Outside run-time plugin loading (not built here)
    # Graphviz uses one regular expression, to read width and height attributes
    # of an SVG image used as a node shape; this header matches exactly that
    # pattern by hand and refuses every other one.
    cat > "$GEN/regex.h" <<'EOF'
#ifndef GRAPHVIZ_WINDOWS_REGEX_H
#define GRAPHVIZ_WINDOWS_REGEX_H
#include <stddef.h>
#include <string.h>
#define REG_EXTENDED 1
#define REG_NOMATCH 1
#define REG_BADPAT 2
typedef struct { int attributePattern; } regex_t;
typedef ptrdiff_t regoff_t;
typedef struct { regoff_t rm_so, rm_eo; } regmatch_t;
static inline int regcomp(regex_t *re, const char *pattern, int flags) {
    (void)flags;
    re->attributePattern = strcmp(pattern, "([a-z][a-zA-Z]*)=\"([^\"]*)\"") == 0;
    return re->attributePattern ? 0 : REG_BADPAT;
}
/* The leftmost  name="value"  with a name of [a-z][a-zA-Z]*. */
static inline int regexec(const regex_t *re, const char *s, size_t n, regmatch_t *m, int flags) {
    (void)flags;
    if (!re->attributePattern || n < 3) return REG_NOMATCH;
    for (const char *start = s; *start; ++start) {
        if (*start < 'a' || *start > 'z') continue;
        const char *p = start + 1;
        while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
        if (p[0] != '=' || p[1] != '"') continue;
        const char *value = p + 2, *end = strchr(value, '"');
        if (!end) continue;
        m[0].rm_so = start - s; m[0].rm_eo = end + 1 - s;
        m[1].rm_so = start - s; m[1].rm_eo = p - s;
        m[2].rm_so = value - s; m[2].rm_eo = end - s;
        for (size_t i = 3; i < n; ++i) m[i].rm_so = m[i].rm_eo = -1;
        return 0;
    }
    return REG_NOMATCH;
}
static inline void regfree(regex_t *re) { (void)re; }
#endif
EOF
    # Debian's build takes its version from autogen.sh with a version date of 0
    # (no Git there); the same here, so both systems name the same Graphviz.
    GV_MAJOR="$(sed -n 's/^m4_define(\[graphviz_version_major\],\[\([0-9]*\)\])/\1/p' "$SRC/autogen.sh" | head -1)"
    GV_MINOR="$(sed -n 's/^m4_define(\[graphviz_version_minor\],\[\([0-9]*\)\])/\1/p' "$SRC/autogen.sh" | head -1)"
    GV_VERSION="${GV_MAJOR:?}.${GV_MINOR:?}.0"
    echo '#define BUILDDATE "0"' > "$GEN/builddate.h"
    cat > "$GEN/graphviz_version.h" <<EOF
#define GVPLUGIN_CONFIG_FILE "config6"
#define GVPLUGIN_VERSION 6
#define PACKAGE_BUGREPORT "http://www.graphviz.org/"
#define PACKAGE_NAME "graphviz"
#define PACKAGE_STRING "graphviz $GV_VERSION"
#define PACKAGE_TARNAME "graphviz"
#define PACKAGE_URL ""
#define PACKAGE_VERSION "$GV_VERSION"
EOF
    # What MinGW-w64 has, written down rather than probed: the target is fixed.
    cat > "$GEN/config.h" <<EOF
#define HAVE_FCNTL_H 1
#define HAVE_MALLOC_H 1
#define HAVE_SEARCH_H 1
#define HAVE_STRINGS_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_CBRT 1
#define HAVE_GETENV 1
#define HAVE_SETMODE 1
#define HAVE_STRCASECMP 1
#define HAVE_STRNCASECMP 1
#define HAVE_VSNPRINTF 1
#define HAVE_SSIZE_T 1
#define HAVE_INTPTR_T 1
#define BROWSER "start"
#define DEFAULT_DPI 96
#define DEFAULT_FONTPATH "C:/Windows/Fonts"
#define GVPLUGIN_CONFIG_FILE "config6"
#define PACKAGE_VERSION "$GV_VERSION"
EOF

    # ---- build and install ----------------------------------------------------
    say "building graphviz $VERSION ($GV_VERSION) for $HOST with -j$JOBS"
    LAUNCHER=()
    command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$HERE/graphviz" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_AR="$(command -v $HOST-ar)" \
        -DCMAKE_RANLIB="$(command -v $HOST-ranlib)" "${LAUNCHER[@]}" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DGV_SRC="$SRC" -DGV_GEN="$GEN" >"$WORK/configure.log" ||
        { cat "$WORK/configure.log" >&2; exit 1; }
    cmake --build "$WORK/build" -j"$JOBS" >"$WORK/build.log" 2>&1 ||
        { tail -40 "$WORK/build.log" >&2; exit 1; }
    cmake --install "$WORK/build" >/dev/null
    mkdir -p "$PREFIX/lib/pkgconfig"
    cat > "$PREFIX/lib/pkgconfig/libgvc.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libgvc
Description: Graphviz (static, dot layout and core renderers built in)
Version: $GV_VERSION
Libs: -L\${libdir} -lgvplugin_dot_layout -lgvplugin_core -lgvc -lxdot -lpathplan -lcgraph -lcdt
Cflags: -I\${includedir} -I\${includedir}/graphviz
EOF
    rm -rf "$WORK"
    echo "$STAMP" > "$PREFIX/.stamp"
    say "installed into $PREFIX:"
    (cd "$PREFIX" && find lib include -type f | sort | sed 's/^/  /')
fi

# ---- smoke test under Wine ----------------------------------------------------
if [ "$SMOKE" = 1 ]; then
    OUT="$PREFIX/smoke"
    mkdir -p "$OUT"
    "$CC" -O2 -Wall -Wextra -Werror -static -I"$PREFIX/include" "$HERE/graphviz_smoke.c" -o "$OUT/graphviz_smoke.exe" \
        -L"$PREFIX/lib" -lgvplugin_dot_layout -lgvplugin_core -lgvc -lxdot -lpathplan -lcgraph -lcdt
    WINE64="$(dpkg -L wine64 | grep -m1 '/wine64$')"
    WINESERVER="$(dpkg -L wine64 | grep -m1 '/wineserver64$')"
    WINEPREFIX="$(mktemp -d /tmp/graphviz-smoke-wine.XXXXXX)"
    export WINEPREFIX WINE64 WINESERVER OUT WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine turns serial devices (/dev/ttyS*, and USB ones too) into COM ports by
    # itself; in this private namespace each of them is /dev/null, so no real
    # serial device is reachable from the Windows program.
    set +e
    unshare -m --propagation private bash -c '
        for t in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
            [ -e "$t" ] || continue
            mount --bind /dev/null "$t" || exit 90
            [ "$(stat -L -c %t:%T "$t")" = 1:3 ] || exit 90
        done
        "$WINE64" "$OUT/graphviz_smoke.exe" > "$OUT/out.txt" 2> "$OUT/err.txt" && rc=0 || rc=$?
        "$WINESERVER" -k 2>/dev/null
        exit $rc'
    rc=$?
    set -e
    rm -rf "$WINEPREFIX"
    if [ $rc -eq 90 ]; then
        say "smoke test: could not hide the serial devices from Wine; Wine was not started"
        exit 1
    elif [ $rc -ne 0 ]; then
        cat "$OUT/err.txt" >&2
        say "smoke test: graphviz_smoke.exe failed under Wine (status $rc)"
        exit 1
    fi
    sed -n '1,/^<\/svg>/p' "$OUT/out.txt" > "$OUT/smoke.svg"
    sed '1,/^<\/svg>/d' "$OUT/out.txt" > "$OUT/smoke.xdot"
    python3 - "$OUT/smoke.svg" "$OUT/smoke.xdot" <<'EOF'
import sys, xml.etree.ElementTree as ET
svg_path, xdot_path = sys.argv[1], sys.argv[2]
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(svg_path).getroot()
groups = root.findall(".//s:g", ns)
titles = lambda kind: sorted(g.find("s:title", ns).text for g in groups if g.get("class") == kind)
texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
problems = []
if titles("node") != ["a", "b", "c"]: problems.append("nodes %r" % titles("node"))
if titles("edge") != ["a->b", "a->c", "b->c"]: problems.append("edges %r" % titles("edge"))
if "città" not in texts: problems.append("texts %r" % texts)
if not all(g.find("s:path", ns) is not None for g in groups if g.get("class") == "edge"):
    problems.append("an edge without a path")
if b"\r" in open(svg_path, "rb").read(): problems.append("CR in the SVG")
xdot = open(xdot_path, encoding="utf-8").read()
if "_draw_" not in xdot or "pos=" not in xdot or "città" not in xdot: problems.append("xdot without drawing")
if problems:
    sys.exit("smoke test: " + "; ".join(problems))
EOF
    say "smoke test passed under Wine: $OUT/smoke.svg, $OUT/smoke.xdot"
fi

say "done in $(( $(date +%s) - START )) s"
