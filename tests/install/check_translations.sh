#!/usr/bin/env bash
# check_translations.sh SOURCE LUPDATE DIR...
# The translation files keep in step with the code: lupdate, run over the
# folders DIR... of SOURCE as the target tarnex_lupdate runs it, changes
# nothing in them (no text of the code is missing, none is left over), and
# every text has its translation.
set -euo pipefail
src=$(cd "$1" && pwd)
lupdate=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
found=0
for ts in "$src"/translations/tarnex_*.ts; do
  name=$(basename "$ts")
  lang=${name#tarnex_}
  lang=${lang%.ts}
  found=$((found + 1))
  cp "$ts" "$work/$name"
  if ! (cd "$src" && "$lupdate" -silent -locations none -no-obsolete -source-language nl \
    -target-language "$lang" "$@" -ts "$work/$name") >"$work/lupdate.log" 2>&1; then
    cat "$work/lupdate.log" >&2
    exit 1
  fi
  if ! cmp -s "$ts" "$work/$name"; then
    diff -u "$ts" "$work/$name" >&2 || true
    echo "check_translations: $name is out of step with the code (- as it is, + as the code" \
      "wants it): cmake --build BUILD --target tarnex_lupdate, then translate" >&2
    status=1
  fi
  untranslated=$(grep -cE '<translation type="unfinished"|<translation>\s*</translation>|<translation/>' \
    "$work/$name" || true)
  if ((untranslated > 0)); then
    echo "check_translations: $name: $untranslated texts without a translation" >&2
    status=1
  fi
done
((found > 0)) || { echo "check_translations: no translations/tarnex_*.ts" >&2; exit 1; }
((status == 0)) && echo "check_translations: $found languages, each in step with the code"
exit $status
