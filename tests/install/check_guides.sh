#!/usr/bin/env bash
# check_guides.sh SOURCE [GUIDE]
# The operator's guide (GUIDE, by default SOURCE/docs/operator.md) quotes
# every text the panel puts on the screen where an operator looks for it.
# The texts are read from the code, not listed here:
#   - window titles: the captions the views start with (WindowView
#     window{"..."}) and the ones written to window.caption later;
#   - key captions: every Butt*/GroupBox* text a view starts with, every
#     text a handler writes on a key (.Butt*.text = ..., also through a
#     caption function such as KoelModeCaption), and the captions the
#     windows give their push buttons, check boxes, labels and boxes;
#   - the error line: every text of ErrorText and MeldingText.
# Each must stand in the guide between straight double quotes, spaces and
# all ("Voeding   mm/min"); leading and trailing blanks of a caption do not
# count (" Rem" reads "Rem" on the key).
# The extractors below are called by name through check().
# shellcheck disable=SC2317
set -euo pipefail
src=$(cd "$1" && pwd)
guide=${2:-$src/docs/operator.md}
[[ -r $guide ]] || { echo "check_guides: no guide at $guide" >&2; exit 1; }
code_dirs=(app windows core machine storage entry link panel)
views=core/panel_view.h

# The code as the extractors read it: the marks lupdate reads taken off
# the texts (QT_TRANSLATE_NOOP("Panel", "Uit") reads "Uit", tr("Terug")
# reads QStringLiteral("Terug")), and a text the formatter moved to the next
# line after "{" or "= " joined to it, so that a marked text counts like any
# other.
plain=$(mktemp -d)
trap 'rm -rf "$plain"' EXIT
for dir in "${code_dirs[@]}"; do
  (cd "$src" && find "$dir" -name '*.h' -o -name '*.cpp') | while IFS= read -r file; do
    mkdir -p "$plain/$(dirname "$file")"
    sed -E 's/QT_TRANSLATE_NOOP\("[^"]*", ("[^"]*")\)/\1/g; s/QT_TR_NOOP\(("[^"]*")\)/\1/g;
            s/\btr\(("[^"]*")\)/QStringLiteral(\1)/g' "$src/$file" |
      perl -0pe 's/([{=])[ \t]*\n[ \t]*"/$1 eq "{" ? "{\"" : "= \""/ge' >"$plain/$file"
  done
done
cd "$plain"

# The string literals a function returns, by name: its body runs from the
# line that defines it to the first closing brace in the first column.
returned_texts() {
  local name=$1 file
  grep -rlE "^[A-Za-z].*[ *&]$name\(" --include='*.cpp' "${code_dirs[@]}" | while IFS= read -r file; do
    awk -v re="^[A-Za-z].*[ *&]$name\\\\(" '$0 ~ re {body = 1} body {print} body && /^}/ {exit}' \
      "$file"
  done | grep -oE 'return "[^"]*"' | sed -E 's/^return "(.*)"$/\1/' || true
}

# The value of a named string constant (name = "text").
constant_text() {
  grep -rhoE "\\b$1 = \"[^\"]*\"" --include='*.h' --include='*.cpp' "${code_dirs[@]}" |
    head -n1 | sed -E 's/^[^"]*"(.*)"$/\1/' || true
}

# A right-hand side made of "literals" and named constants joined by "+":
# the text it makes.
joined_text() {
  local rhs=$1 part text=""
  IFS='+' read -ra parts <<<"$rhs"
  for part in "${parts[@]}"; do
    if [[ $part =~ \"([^\"]*)\" ]]; then
      text+=${BASH_REMATCH[1]}
    elif [[ $part =~ ([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*$ ]]; then
      text+=$(constant_text "${BASH_REMATCH[1]}")
    fi
  done
  printf '%s\n' "$text"
}

# The texts one right-hand side can put on a key: its literals, and what
# the functions it calls return.
assigned_texts() {
  local rhs=$1 call texts
  grep -oE '"[^"]*"' <<<"$rhs" | sed -E 's/^"(.*)"$/\1/' || true
  for call in $(grep -oE '[A-Z][A-Za-z0-9_]*\(' <<<"$rhs" | tr -d '('); do
    texts=$(returned_texts "$call")
    # A caption function this check cannot read must not pass unseen.
    if [[ -n $texts ]]; then printf '%s\n' "$texts"; else echo "?unread:$call"; fi
  done
}

window_titles() {
  grep -rhoE 'WindowView [A-Za-z_]+\{"[^"]*"' --include='*.h' --include='*.cpp' "${code_dirs[@]}" |
    sed -E 's/^[^"]*"(.*)"$/\1/' || true
  local rhs
  while IFS= read -r rhs; do
    joined_text "$rhs"
  done < <(grep -rhoE 'window\.caption = [^;]*' --include='*.cpp' "${code_dirs[@]}" |
    sed -E 's/^window\.caption = //' || true)
  grep -rhoE 'setWindowTitle\((QStringLiteral\()?"[^"]*"' --include='*.cpp' "${code_dirs[@]}" |
    sed -E 's/^[^"]*"(.*)"$/\1/' || true
}

key_captions() {
  # As the views start.
  grep -oE '\b(Butt|GroupBox)[A-Za-z0-9]*\{"[^"]*"' "$views" | sed -E 's/^[^"]*"(.*)"$/\1/' || true
  # As the handlers write them.
  local rhs
  while IFS= read -r rhs; do
    assigned_texts "$rhs"
  done < <(grep -rhoE '\.Butt[A-Za-z0-9]*\.text = [^;]*' --include='*.cpp' "${code_dirs[@]}" |
    sed -E 's/^[^=]*= //' || true)
  # As the windows build them: push buttons, check boxes and labels with
  # a fixed caption, and the captions of the boxes that take the entry.
  grep -rhoE 'new Q(PushButton|CheckBox|Label)\(QStringLiteral\("[^"]*"' windows app |
    sed -E 's/^[^"]*"(.*)"$/\1/' || true
  grep -rhoE '\b(addLabel|field)\("[^"]*"(, "[^"]*")?' windows app |
    sed -E 's/^field\("[^"]*", /field(/' | sed -E 's/^[^"]*"(.*)"$/\1/' || true
}

error_texts() {
  returned_texts ErrorText
  returned_texts MeldingText
}

status=0
check() {
  local kind=$1 found=0 missing=0 text trimmed
  while IFS= read -r text; do
    trimmed=$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' <<<"$text")
    [[ -n $trimmed ]] || continue
    if [[ $trimmed == '?unread:'* ]]; then
      echo "check_guides: cannot read the texts that ${trimmed#?unread:}() returns" >&2
      missing=$((missing + 1))
      continue
    fi
    found=$((found + 1))
    if ! grep -qF "\"$trimmed\"" "$guide"; then
      echo "check_guides: $kind \"$trimmed\" is not quoted in $guide" >&2
      missing=$((missing + 1))
    fi
  done < <("$2" | sort -u)
  # Nothing found means the code changed shape under this check.
  if ((found == 0)); then
    echo "check_guides: found no $kind in the code; this check needs updating" >&2
    status=1
  elif ((missing > 0)); then
    status=1
  else
    echo "check_guides: all $found ${kind}s are in the guide"
  fi
}
check "window title" window_titles
check "caption" key_captions
check "error-line text" error_texts
exit $status
