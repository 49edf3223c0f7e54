#!/usr/bin/env bash
# The two Debian packages on a Debian 12 that has nothing else: a minimal
# bookworm root made with debootstrap (minbase) from the Debian mirror this
# machine's apt uses, kept as a tarball in CACHE_DIR and unpacked afresh for
# every run, so each run starts from the same bare system. Inside it, as a
# technician would meet the program:
#   - apt-get install ./ondaris-cli_*.deb alone pulls no wx or GTK library
#     (what it installed and how big, printed);
#   - a normal user not in dialout who asks the simulated modem on a port of
#     group dialout (mode 0660) gets the program's one plain sentence naming
#     the fix, and after usermod -aG dialout and a new login connects;
#   - read -o - | show - gives what read -o FILE and show FILE give, and with
#     --json every object names its format and version, a failure included
#     (each where this version's help or manual page offers it);
#   - graph draws pictures with what the package pulled (Graphviz's plugins);
#   - ondaris_*.deb installed too: the desktop entry's Exec line with a .cfg
#     opens the window with the file, and the Italian catalogue is found.
# Needs root and debootstrap; downloads only Debian packages; never creates
# serial device nodes (the modem is the simulator on a pseudo-terminal).
#   check_clean_debian.sh ondaris-cli_VERSION_ARCH.deb ondaris_VERSION_ARCH.deb [CACHE_DIR]
set -uo pipefail
cli_deb=$(realpath "$1") gui_deb=$(realpath "$2")
cache=${3:-/var/cache/ondaris-clean-debian}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "NOTE: $*"; }
step() { echo "--- $*"; }
die() { echo "check_clean_debian: $*" >&2; exit 2; }

[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap and chroot need it)"
command -v debootstrap >/dev/null || die "debootstrap is missing (apt-get install debootstrap)"
command -v strings >/dev/null || die "strings is missing (apt-get install binutils)"
arch=$(dpkg --print-architecture)

# The mirrors apt already uses here: the first URI of each suite family.
mirror_for() {
  local pattern=$1
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) \([^ ]*\).*/\2 \3/p'
    # deb822 files: a stanza's URIs and Suites, paired up.
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] || continue
      awk '/^URIs:/ {uri=$2} /^Suites:/ {for (i = 2; i <= NF; i++) print uri, $i} /^$/ {uri=""}' "$file"
    done
  } | awk -v want="$pattern" '$2 ~ want {print $1; exit}'
}
mirror=$(mirror_for '^bookworm$')
security=$(mirror_for '^bookworm-security$')
[ -n "$mirror" ] || die "no Debian bookworm mirror in /etc/apt/sources.list*"
echo "mirror: $mirror${security:+, security: $security}"

# The suites a Debian 12 installation follows, from the mirrors above.
point_apt_at_mirrors() {
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } >"$1/etc/apt/sources.list"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
}

# --- the bare system: made once, then unpacked afresh each run -------------
mkdir -p "$cache/archives/partial"
tarball=$cache/bookworm-minbase-$arch.tar.gz
if [ ! -s "$tarball" ]; then
  step "debootstrap --variant=minbase bookworm (once; kept in $tarball)"
  fresh=$(mktemp -d /var/tmp/ondaris-debootstrap.XXXXXX)
  if ! debootstrap --variant=minbase --arch="$arch" bookworm "$fresh/root" "$mirror" >"$fresh/log" 2>&1; then
    tail -20 "$fresh/log"
    rm -rf "$fresh"
    die "debootstrap failed"
  fi
  # Brought up to date as an installed system is, so that a run measures what
  # our packages pull, not the updates of the base system.
  point_apt_at_mirrors "$fresh/root"
  mount -t proc proc "$fresh/root/proc" || die "could not mount /proc for the upgrade"
  chroot "$fresh/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -c 'apt-get -qq update && apt-get -y -qq upgrade' >>"$fresh/log" 2>&1 || upgraded=no
  # Never remove a folder with the host's /proc still mounted in it.
  umount "$fresh/root/proc" || die "could not unmount $fresh/root/proc; $fresh left in place"
  [ "${upgraded:-}" != no ] || { tail -20 "$fresh/log"; rm -rf "$fresh"; die "apt-get upgrade of the new root failed"; }
  # Its downloads and package lists stay out of the tarball (each run updates
  # the lists): the bare system as installed.
  rm -f "$fresh/root/var/cache/apt/archives/"*.deb
  rm -rf "$fresh/root/var/lib/apt/lists/"* "$fresh/root/var/cache/apt/"*.bin
  tar -C "$fresh/root" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
  rm -rf "$fresh"
  [ -s "$tarball" ] || die "could not write $tarball"
fi

work=$(mktemp -d /var/tmp/ondaris-clean.XXXXXX)
root=$work/root
mounts=()
sim=""
cleanup() {
  [ -z "$sim" ] || { kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; }
  # Whatever still runs in the root (the window, Xvfb) before its mounts go.
  local process
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && kill -9 "${process#/proc/}" 2>/dev/null
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null
  done
  # Nothing of the host may be left mounted below the root when it is removed.
  if findmnt -rn -o TARGET | grep -q "^$root"; then
    echo "check_clean_debian: $root still has mounts; left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mount_in() { mkdir -p "$root$2" && mount "${@:3}" "$1" "$root$2" && mounts+=("$root$2"); }

step "a bare Debian 12 from $(basename "$tarball")"
mkdir "$root" && tar -C "$root" -xzf "$tarball" || die "could not unpack $tarball"
point_apt_at_mirrors "$root"
mount_in proc /proc -t proc || die "could not mount /proc"
# A pseudo-terminal instance of the root's own: its ptys are not the host's.
mount_in devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 || die "could not mount /dev/pts"
mount_in tmpfs /dev/shm -t tmpfs -o mode=1777 || die "could not mount /dev/shm"
# Downloads are kept between runs; the root itself is thrown away.
mount_in "$cache/archives" /var/cache/apt/archives --bind || die "could not bind $cache/archives"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
apt_in_root() {
  in_root DEBIAN_FRONTEND=noninteractive apt-get -y -o APT::Keep-Downloaded-Packages=true "$@"
}
installed() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' | awk '$1 == "ii" {print $2, $3}' | sort; }
apt_in_root -qq update >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; die "apt-get update in the root failed"; }
mkdir -p "$root/tmp/debs"
cp "$cli_deb" "$gui_deb" "$root/tmp/debs/"
cli_name=$(basename "$cli_deb") gui_name=$(basename "$gui_deb")
# The window's checks and the example files they open, readable by the user.
mkdir -p "$root/opt/check/packaging" "$root/opt/check/examples"
cp "$here/check_desktop_entry.sh" "$here/desktop_opens.sh" "$here/window_says.sh" "$root/opt/check/packaging/"
cp "$source_dir/examples/k88a.cfg" "$source_dir/examples/plant.cfg" "$root/opt/check/examples/"
chmod -R a+rX "$root/opt/check"

# Installs one of our packages with apt as a user would, and tells what came with it.
install_measured() {
  local deb=$1 before after lean
  before=$(installed)
  # What a lean installation would take instead: the recommended packages left out.
  lean=$(in_root sh -c "cd /tmp/debs && apt-get install --simulate --no-install-recommends ./$deb" 2>/dev/null |
    grep -c '^Inst ')
  # chroot starts in /: the package is named as a user names the file beside them.
  if ! in_root sh -c "cd /tmp/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y \
       -o APT::Keep-Downloaded-Packages=true ./$deb" >"$work/install.log" 2>&1 </dev/null; then
    tail -30 "$work/install.log"
    return 1
  fi
  after=$(installed)
  # By name: a package only upgraded on the way is not one the user gained.
  join -v2 <(echo "$before") <(echo "$after") >"$work/new.sizes"
  awk '{print $1}' "$work/new.sizes" >"$work/new"
  local kb fetched upgraded
  kb=$(awk '{s += $2} END {print s + 0}' "$work/new.sizes")
  upgraded=$(join <(echo "$before") <(echo "$after") | awk '$2 != $3 {print $1}' | tr '\n' ' ')
  # "Need to get 32.9 MB of archives", or "0 B/32.9 MB" when they were kept from a run before.
  fetched=$(sed -n 's|^Need to get \([^ ]* [kMG]\{0,1\}B/\)\{0,1\}\([^ ]* [kMG]\{0,1\}B\) of archives.*|\2|p' "$work/install.log")
  echo "$deb: $(wc -l <"$work/new") packages installed (ours included), $((kb / 1024)) MB on disk, ${fetched:-0 B} of archives"
  [ -z "$upgraded" ] || echo "  upgraded on the way: $upgraded"
  echo "  with --no-install-recommends it would have been $lean packages"
  echo "  $(tr '\n' ' ' <"$work/new")"
}
toolkit='^(libwx|libgtk|libgdk)'

step "apt-get install ./$cli_name alone"
if install_measured_cli=$(install_measured "$cli_name"); then
  echo "$install_measured_cli"
  grep -qx ondaris-cli "$work/new" || fail "ondaris-cli is not installed after apt-get install"
  grep -qx ondaris "$work/new" && fail "the window came with ondaris-cli"
  toolkit_pulled=$(grep -E "$toolkit" "$work/new")
  [ -z "$toolkit_pulled" ] || fail "ondaris-cli pulled the toolkit: $(echo $toolkit_pulled)"
else
  fail "apt-get install ./$cli_name"
  exit 1
fi

# --- serial permissions: a normal user and a port of group dialout ----------
step "a normal user not in dialout, a modem on a port of group dialout"
in_root useradd -m -s /bin/bash technician || die "useradd failed"
in_root id -nG technician | grep -qw dialout && die "the new user is in dialout already"
mkdir -p "$root/tmp/sim" && chmod 0755 "$root/tmp/sim"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin ondaris-modem-sim --model K88-A --firmware new \
  --link /tmp/sim/ttySIM --no-wire-time >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -L "$root/tmp/sim/ttySIM" ] && break; sleep 0.1; done
pty=$(readlink "$root/tmp/sim/ttySIM")
case $pty in
  /dev/pts/*) ;;
  *) cat "$work/sim.log"; die "the simulator made no pseudo-terminal link (${pty:-none})" ;;
esac
# As udev makes a USB adapter's node: root's, group dialout, no one else.
in_root chown root:dialout "$pty" && in_root chmod 0660 "$pty" || die "could not give $pty to dialout"
echo "port: /tmp/sim/ttySIM -> $pty ($(in_root stat -c '%U:%G %a' "$pty"))"
as_user() { chroot "$root" su - technician -c "$1"; }
info='ondaris-cli info --port /tmp/sim/ttySIM --model K88-A'

as_user "$info" >"$work/refused.out" 2>"$work/refused.err"
refused=$?
echo "status $refused, said: $(cat "$work/refused.err")"
[ "$refused" -ne 0 ] || fail "'$info' succeeded for a user not in dialout"
# The sentence as the program holds it, with its placeholders cut out: every
# fixed piece of it must be what the user reads.
mapfile -t held < <(strings -n 12 "$root/usr/bin/ondaris-cli" | grep -F 'dialout')
if [ ${#held[@]} -eq 0 ]; then
  fail "ondaris-cli holds no sentence naming dialout: a refused port is not explained"
else
  said=$(cat "$work/refused.out" "$work/refused.err")
  matched=""
  for sentence in "${held[@]}"; do
    whole=1
    while IFS= read -r piece; do
      [ ${#piece} -lt 6 ] || grep -qF -- "$piece" <<<"$said" || whole=0
    done < <(sed -E 's/%[-0-9.]*[a-z]|\{[^}]*\}/\n/g' <<<"$sentence")
    ((whole)) && { matched=$sentence; break; }
  done
  if [ -n "$matched" ]; then echo "the program's sentence: $matched"
  else fail "the refusal is not the program's sentence (it holds: ${held[*]})"; fi
fi
grep -qiE 'libserialport|termios' "$work/refused.err" && fail "the backends' own words reached the user"
[ "$(grep -c . "$work/refused.err")" -le 1 ] || fail "the refusal took more than one line"

step "usermod -aG dialout, a new login, and the same command"
in_root usermod -aG dialout technician || die "usermod failed"
if as_user "$info" >"$work/info.out" 2>&1; then
  echo "connected: $(tr '\n' ' ' <"$work/info.out")"
else
  fail "after usermod -aG dialout '$info' still failed: $(cat "$work/info.out")"
fi

step "ondaris-cli read -o - | ondaris-cli show -"
# Offered where this version documents '-': show's help or the manual page
# (the common help's "--json ... on stdout" says nothing of it).
offered=$( (as_user 'ondaris-cli show --help'; zcat "$root/usr/share/man/man1/ondaris-cli.1.gz") 2>/dev/null |
  grep -ci 'standard input')
if [ "$offered" -eq 0 ]; then
  note "skipped: neither show's help nor the manual page of this ondaris-cli offers '-' (standard input)"
else
  line='--port /tmp/sim/ttySIM --model K88-A'
  as_user "ondaris-cli read $line -o saved.cfg >/dev/null && ondaris-cli show saved.cfg" >"$work/show_file" 2>&1 ||
    fail "read -o saved.cfg then show saved.cfg: $(cat "$work/show_file")"
  as_user "set -o pipefail; ondaris-cli read $line -o - | ondaris-cli show -" >"$work/show_pipe" 2>&1 ||
    fail "read -o - | show -: $(cat "$work/show_pipe")"
  [ -s "$work/show_file" ] && cmp -s "$work/show_file" "$work/show_pipe" ||
    fail "read -o - | show - differs from read -o FILE; show FILE: $(diff "$work/show_file" "$work/show_pipe" | head)"
  [ -e "$root/home/technician/-" ] && fail "read -o - made a file named '-'"
  echo "read -o - | show -: $(wc -l <"$work/show_pipe") lines, as through a file"
fi

step "every JSON object names its format and version"
if ! zcat "$root/usr/share/man/man1/ondaris-cli.1.gz" | grep -qF '"format"'; then
  note "skipped: the manual page of this ondaris-cli promises no format field in its JSON"
else
  line='--port /tmp/sim/ttySIM --model K88-A --json'
  # Each command with the status it must end with; the last one's port is missing.
  json_cases=("0 info $line" "0 read $line" "0 show /opt/check/examples/plant.cfg --json" "0 ports --json"
    "1 info --port /tmp/sim/missing --model K88-A --json")
  for case in "${json_cases[@]}"; do
    expected=${case%% *} command=${case#* }
    as_user "ondaris-cli $command" >"$work/json.out" 2>/dev/null
    got=$?
    [ "$got" -eq "$expected" ] || fail "ondaris-cli $command ended with status $got, not $expected"
    python3 - "$work/json.out" "$got" <<'PYTHON' || fail "ondaris-cli $command: $(head -c 300 "$work/json.out")"
import json, sys
text, status = open(sys.argv[1], encoding="utf-8").read(), int(sys.argv[2])
value = json.loads(text)
assert isinstance(value, dict), "not one JSON object"
assert value.get("format") == "ondaris-cli", "format is %r" % value.get("format")
version = value.get("version")
assert isinstance(version, int) and not isinstance(version, bool) and version >= 1, "version is %r" % version
if status:
    error = value.get("error")
    assert isinstance(error, dict) and isinstance(error.get("message"), str) and error.get("status") == status, \
        "the failure is not an error object with its status: %r" % error
PYTHON
  done
  echo "${#json_cases[@]} commands checked"
fi
kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; sim=""

step "ondaris-cli graph: a picture drawn with only what the package pulled"
# Graphviz's drawing plugins come through its library's package, not ours: a
# missing one shows only when a picture is asked for.
for picture in plant.png plant.svg; do
  if as_user "ondaris-cli graph /opt/check/examples/plant.cfg -o $picture" >"$work/graph.log" 2>&1; then
    case $picture in
      *.png) head -c 8 "$root/home/technician/$picture" | od -An -tx1 | tr -d ' \n' | grep -qx 89504e470d0a1a0a ;;
      *.svg) grep -q '<svg' "$root/home/technician/$picture" ;;
    esac || fail "graph -o $picture wrote no such picture"
    echo "graph -o $picture: $(stat -c %s "$root/home/technician/$picture") bytes"
  else
    fail "graph -o $picture: $(cat "$work/graph.log")"
  fi
done

# --- the window ------------------------------------------------------------
step "apt-get install ./$gui_name"
if install_measured_gui=$(install_measured "$gui_name"); then
  echo "$install_measured_gui"
else
  fail "apt-get install ./$gui_name"
  exit 1
fi

step "the desktop entry's Exec line with a .cfg, under xvfb-run"
# What the check itself needs, not the program: a virtual X server, a way to
# find windows, and the file manager's type detection.
apt_in_root --no-install-recommends install xvfb xauth xdotool libglib2.0-bin shared-mime-info \
  >"$work/tools.log" 2>&1 </dev/null || { tail -20 "$work/tools.log"; die "could not install the test tools"; }
xvfb='xvfb-run -a -s "-screen 0 1280x1024x24"'
as_user "$xvfb /opt/check/packaging/check_desktop_entry.sh /usr/bin /usr/share/applications/com.velnora.ondaris.desktop \
  /usr/share/mime/packages/com.velnora.ondaris.xml /opt/check" || fail "the installed desktop entry"

step "the installed window in Italian"
as_user "$xvfb ondaris lang=it" >"$work/lang.log" 2>&1
as_user "$xvfb /opt/check/packaging/window_says.sh /usr/bin/ondaris 'Si è verificato un errore'" ||
  fail "the installed window is not in Italian"

if ((failures)); then
  echo "$failures problem(s) on a clean Debian 12"
  exit 1
fi
echo "the packages work on a clean Debian 12"
