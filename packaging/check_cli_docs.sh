#!/usr/bin/env bash
# The manual page and the bash completion of ondaris-cli against the program's
# own help: every subcommand that 'ondaris-cli --help' lists and every option
# that 'ondaris-cli SUBCOMMAND --help' lists must be described in the manual
# page (in the subcommand's section or among the common options) and be offered
# by the completion after that subcommand. Then the completion's values: model
# codes, ports from 'ondaris-cli ports', file names by extension.
#   check_cli_docs.sh ONDARIS_CLI MANPAGE(.1 or .1.in) COMPLETION_SCRIPT
set -uo pipefail
cli=$1 man=$2 completion=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- what the program says -------------------------------------------------------
top_help=$("$cli" --help) || { echo "FAIL: $cli --help"; exit 1; }
mapfile -t subcommands < <(printf '%s\n' "$top_help" |
  awk '/^Subcommands:/ {on = 1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}')
[ ${#subcommands[@]} -ge 5 ] || fail "found only ${#subcommands[@]} subcommands in '$cli --help'"

# Options a help text defines: the lines that start with an option, up to the
# description (two spaces); "-o, --output FILE" gives -o and --output.
options_of() {
  printf '%s\n' "$1" | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}

# --- the manual page's sections -------------------------------------------------
# Text of the .SS section whose title starts with the word $1, or of the .SH
# section named $1 when $2 is "SH".
section() {
  awk -v name="$1" -v kind="${2:-SS}" '
    /^\.S[HS] / {
      title = $0; sub(/^\.S[HS] +"?/, "", title); split(title, w, /[ "]/)
      on = (substr($0, 2, 2) == kind && w[1] == name)
      next
    }
    on { print }' "$man"
}
man_mentions() { # text, option: the option written as roff writes it (\- for -)
  local roff=${2//-/\\-}
  grep -qF -- "$roff" <<<"$1"
}
common=$(section OPTIONS SH)
[ -n "$common" ] || fail "the manual page has no OPTIONS section"
for heading in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  grep -q "^\.SH $heading\$" "$man" || fail "the manual page has no $heading section"
done
for variable in ONDARIS_EXTRA_PORTS ONDARIS_TRACE; do
  section ENVIRONMENT SH | grep -q "^\.B $variable\$" || fail "ENVIRONMENT does not describe $variable"
done
for status in 0 1 2; do
  grep -A1 '^\.TP' "$man" | grep -q "^\.B $status\$" || fail "EXIT STATUS does not describe $status"
done

# --- the completion ----------------------------------------------------------------
# Runs the completion for the words given (the last one being completed) in a
# fresh bash and prints what it offers, one a line.
complete_words() {
  bash -c '
    source "$1" || exit 1
    shift
    program=$1; shift
    COMP_WORDS=("$program" "$@"); COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _ondaris_cli "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$cli" "$@"
}
bash -c 'source "$1" && complete -p ondaris-cli' _ "$completion" >/dev/null ||
  fail "the completion script does not load or does not register ondaris-cli"

offered=$(complete_words "")
for sub in "${subcommands[@]}"; do
  grep -qx -- "$sub" <<<"$offered" || fail "completion does not offer the subcommand $sub"
done

# --- every subcommand and its options --------------------------------------------
for sub in "${subcommands[@]}"; do
  text=$(section "$sub")
  [ -n "$text" ] || fail "the manual page has no section for the subcommand $sub"
  help=$("$cli" "$sub" --help) || { fail "$cli $sub --help"; continue; }
  offered=$(complete_words "$sub" -)
  for option in $(options_of "$help"); do
    man_mentions "$text" "$option" || man_mentions "$common" "$option" ||
      fail "the manual page does not describe $option of $sub"
    grep -qx -- "$option" <<<"$offered" || fail "completion does not offer $option after $sub"
  done
done
man_mentions "$common" --version || fail "the manual page does not describe --version"
complete_words - | grep -qx -- --version || fail "completion does not offer --version"

# --- values ----------------------------------------------------------------------
# The codes the help's --model line names.
models=$(grep -E '^ +(-m, )?--model CODE' <<<"$top_help" | grep -oE '\b[A-Z][A-Z0-9]*-[A-Z0-9]+\b' | sort -u)
[ -n "$models" ] || fail "no model codes in '$cli --help'"
[ "$(complete_words info --model "" | sort)" = "$models" ] || fail "--model does not offer exactly: $models"
# bash splits --model=k88-t at "=" into three words.
[ "$(complete_words info --model = k88-t)" = "K88-T" ] || fail "--model=k88-t is not completed to K88-T"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/fake-port"
ports=$(ONDARIS_EXTRA_PORTS="$work/fake-port" complete_words read --port "$work/")
grep -qx "$work/fake-port" <<<"$ports" || fail "--port does not offer the ports of '$cli ports' ($ports)"

mkdir "$work/folder"
touch "$work/plant.cfg" "$work/OLD.CFG" "$work/plant.toml" "$work/app.hex" "$work/notes.txt"
files() { complete_words "$@" | sed "s|^$work/||" | sort | tr '\n' ' '; }
# Configuration files in both forms: .cfg and its text form .toml.
for sub in write show check convert; do
  [ "$(files "$sub" "$work/")" = "OLD.CFG folder plant.cfg plant.toml " ] ||
    fail "$sub does not offer exactly the .cfg and .toml files and folders: $(files "$sub" "$work/")"
done
[ "$(files show --text "$work/")" = "OLD.CFG folder plant.cfg plant.toml " ] ||
  fail "show --text does not offer the configuration files: $(files show --text "$work/")"
[ "$(files convert "$work/plant.cfg" "$work/")" = "OLD.CFG folder plant.cfg plant.toml " ] ||
  fail "convert does not offer its second file"
[ "$(files flash "$work/")" = "app.hex folder " ] || fail "flash does not offer exactly the .hex files and folders"
[ "$(files read -o "$work/")" = "OLD.CFG folder plant.cfg plant.toml " ] || fail "read -o does not offer .cfg and .toml files"
[ -z "$(files write "$work/plant.cfg" "$work/")" ] || fail "write offers a second file"

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "manual page and completion cover ${#subcommands[@]} subcommands and their options"
