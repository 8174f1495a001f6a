#!/usr/bin/env bash
# Every settings key the panel knows (KnownSettingsKeys and KnownPanelKeys
# in link/settings.cpp) has its row in the technician's guide, as
# "[Section] Key".
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
doc=$here/docs/panel-pc.md
keys=$(sed -n -e '/KnownSettingsKeys() {/,/^}/p' -e '/KnownPanelKeys() {/,/^}/p' "$here/link/settings.cpp" |
  grep -oE '\{"[A-Za-z]+/[A-Za-z]+"' | tr -d '{"')
[ "$(wc -w <<<"$keys")" -ge 4 ] || { echo "no settings keys found in link/settings.cpp" >&2; exit 1; }
missing=0
for k in $keys; do
  row="| \`[${k%%/*}] ${k#*/}\` |"
  if ! grep -qF "$row" "$doc"; then
    echo "docs/panel-pc.md has no row for $k ($row)" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] && echo "settings keys: $(wc -w <<<"$keys") keys, each in docs/panel-pc.md"
exit "$missing"
