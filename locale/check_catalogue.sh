#!/usr/bin/env bash
# Fails when a text marked for translation (_("..."), N_("..."), wxTRANSLATE("...") or
# wxGETTEXT_IN_CONTEXT("context", "...")) in
# the given source folders has no Italian entry, an empty one or a fuzzy one; when
# the toolkit shows a text of its own on a control the sources use (toolkit_texts.txt)
# and the catalogue lacks it; when an entry's Italian is a copy of its English
# and it/same_as_english.txt does not say that is meant; and when a control is
# handed a text that is not marked and kept_as_written.txt does not name it.
#   check_catalogue.sh XGETTEXT PO SOURCE_ROOT FOLDER...
set -euo pipefail
xgettext=$1 po=$(realpath "$2") root=$3
shift 3
here=$(dirname "$(realpath "$0")")
same_list=$(dirname "$po")/../same_as_english.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
find "$@" \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort >"$work/files"
"$xgettext" --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2 \
  --keyword=wxGETTEXT_IN_CONTEXT:1c,2 \
  --files-from="$work/files" --output="$work/marked.pot"

if [ ! -s "$work/marked.pot" ]; then
  echo "no marked texts found in: $*" >&2
  exit 1
fi
count=$(grep -c '^msgid ' "$work/marked.pot" || true)
echo "marked texts: $((count - 1))"

# The toolkit's own texts on controls of ours join the marked ones: wx asks
# every loaded catalogue for them, so ours must hold them.
while IFS=$'\t' read -r control text; do
  [[ -z "$control" || "$control" == \#* ]] && continue
  if xargs grep -lw -- "$control" <"$work/files" >/dev/null; then
    printf '\n#: toolkit_texts.txt (%s)\nmsgid "%s"\nmsgstr ""\n' "$control" "$text" >>"$work/marked.pot"
  fi
done <"$here/toolkit_texts.txt"

# msgcmp reports every msgid of the template that the catalogue lacks or that
# is untranslated or fuzzy there (fuzzy and empty entries count as missing).
if ! msgcmp -N "$po" "$work/marked.pot" 2>"$work/report"; then
  # msgcmp names lines of the template; show the texts and where they are marked.
  cat "$work/report" >&2
  grep -o 'marked.pot:[0-9]*' "$work/report" | cut -d: -f2 | while read -r line; do
    sed -n "$((line - 2)),/^\$/p" "$work/marked.pot" | grep -vE '^(msgstr|#,|$)' >&2
  done
  echo "FAIL: the Italian catalogue $po lacks the texts above, or holds them empty or fuzzy" >&2
  exit 1
fi
echo "every marked text has an Italian entry"

# Texts without a letter are the same in every language; any other entry whose
# Italian is its English must be listed as meant.
listed() { grep -v '^#' "$1" | sed 's/[[:space:]]*$//'; }
msgexec -i "$po" sh -c 'italian=$(cat); [ -n "$MSGEXEC_MSGID" ] && [ "$MSGEXEC_MSGID" = "$italian" ] &&
  printf "%s\n" "$MSGEXEC_MSGID"; exit 0' | grep '[[:alpha:]]' | LC_ALL=C sort -u >"$work/copied" || true
listed "$same_list" | LC_ALL=C sort -u >"$work/same"
LC_ALL=C comm -23 "$work/copied" "$work/same" >"$work/untranslated"
if [ -s "$work/untranslated" ]; then
  sed 's/^/  /' "$work/untranslated" >&2
  echo "FAIL: these Italian entries are copies of the English; translate them, or list them in $same_list" >&2
  exit 1
fi
echo "every entry is translated or listed as the same in Italian"

# A text handed to a control without _() never reaches the catalogue at all.
xargs perl -n "$here/unmarked_labels.pl" <"$work/files" >"$work/unmarked"
listed "$here/kept_as_written.txt" | LC_ALL=C sort -u >"$work/kept"
while IFS= read -r found; do
  text=${found#*: }
  text=$(printf '%s' "$text" | sed 's/[[:space:]]*$//')
  grep -qxF -- "$text" "$work/kept" || printf '  %s\n' "$found"
done <"$work/unmarked" >"$work/unlisted"
if [ -s "$work/unlisted" ]; then
  cat "$work/unlisted" >&2
  echo "FAIL: these texts reach the window without _(); mark them, or list them in $here/kept_as_written.txt" >&2
  exit 1
fi
echo "every text handed to a control is marked or listed as kept as written"
