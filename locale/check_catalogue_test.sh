#!/usr/bin/env bash
# The catalogue check against catalogues and sources with one gap each: every
# case must fail and name the text; the untouched catalogue must pass.
#   check_catalogue_test.sh XGETTEXT PO SOURCE_ROOT FOLDER...
set -uo pipefail
xgettext=$1 po=$(realpath "$2") root=$3
shift 3
check="$(dirname "$(realpath "$0")")/check_catalogue.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/it/LC_MESSAGES" "$work/extra"
cp "$(dirname "$po")/../same_as_english.txt" "$work/it/"

failures=0
# case name | perl edit of the catalogue | source line of an extra file | text the report names
cases=(
  "untouched|||"
  "toolkit text missing|s/\\nmsgid \"Browse\"\\nmsgstr \"[^\"]*\"\\n/\\n/||Browse"
  "Italian copied from English|s/msgid \"Slave\"\\nmsgstr \"[^\"]*\"/msgid \"Slave\"\\nmsgstr \"Slave\"/||Slave"
  "label without _()||    auto* b = new wxButton(this, wxID_ANY, \"Scan again\");|Scan again"
  "tool tip without _()||    field->SetToolTip(\"the modem's address\");|the modem's address"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name edit source named <<<"$entry"
  perl -0pe "$edit" "$po" >"$work/it/LC_MESSAGES/I18Nwxapp.po"
  rm -f "$work/extra/"*
  [ -n "$source" ] && printf '%s\n' "$source" >"$work/extra/added.cpp"
  printf 'int unused;\n' >"$work/extra/keep.cpp"
  report=$("$check" "$xgettext" "$work/it/LC_MESSAGES/I18Nwxapp.po" "$root" "$@" "$work/extra" 2>&1)
  status=$?
  if [ -z "$named" ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL [$name]: the check refused it:"; echo "$report"; failures=$((failures + 1))
    else
      echo "ok [$name]"
    fi
  elif [ $status -eq 0 ] || ! grep -qF -- "$named" <<<"$report"; then
    echo "FAIL [$name]: expected a refusal naming \"$named\", got status $status:"; echo "$report"
    failures=$((failures + 1))
  else
    echo "ok [$name]"
  fi
done
exit $((failures > 0))
