#!/usr/bin/env bash
# The developers' guide maps every handler to its file: the table there must
# be the one the code gives now (scripts/handler-map.py --update mends it).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
doc=$here/docs/development.md
shown=$(sed -n '/<!-- handler map: /,/<!-- end of handler map -->/p' "$doc" | sed '1d;$d')
now=$(python3 "$here/scripts/handler-map.py")
if [ "$shown" != "$now" ]; then
  echo "docs/development.md: the handler map is not the code's (python3 scripts/handler-map.py --update):" >&2
  diff <(echo "$shown") <(echo "$now") >&2 || true
  exit 1
fi
rows=$(grep -c '^| `' <<<"$now")
[ "$rows" -gt 50 ] || { echo "only $rows handlers found: the map's patterns no longer match the code" >&2; exit 1; }
echo "handler map: $rows handlers, as in the code"
