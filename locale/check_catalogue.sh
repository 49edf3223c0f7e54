#!/usr/bin/env bash
# Fails when a text marked for translation (_("..."), N_("..."), wxTRANSLATE("...") or
# wxGETTEXT_IN_CONTEXT("context", "...")) in
# the given source folders has no Italian entry, an empty one or a fuzzy one.
#   check_catalogue.sh XGETTEXT PO SOURCE_ROOT FOLDER...
set -euo pipefail
xgettext=$1 po=$(realpath "$2") root=$3
shift 3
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
