#!/usr/bin/env bash
# Fails when a text marked for translation (_("...") or wxTRANSLATE("...")) in
# the given source folders has no Italian entry, an empty one or a fuzzy one.
#   check_catalogue.sh XGETTEXT PO SOURCE_ROOT FOLDER...
set -euo pipefail
xgettext=$1 po=$2 root=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
find "$@" \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort >"$work/files"
"$xgettext" --language=C++ --from-code=UTF-8 --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2 \
  --files-from="$work/files" --output="$work/marked.pot"

if [ ! -s "$work/marked.pot" ]; then
  echo "no marked texts found in: $*" >&2
  exit 1
fi
count=$(grep -c '^msgid ' "$work/marked.pot" || true)
echo "marked texts: $((count - 1))"

# msgcmp reports every msgid of the template that the catalogue lacks or that
# is untranslated or fuzzy there (fuzzy and empty entries count as missing).
if ! msgcmp -N "$po" "$work/marked.pot"; then
  echo "FAIL: the Italian catalogue $po lacks the texts above (add them, without the fuzzy flag)" >&2
  exit 1
fi
echo "every marked text has an Italian entry"
