#!/usr/bin/env bash
# Writes the workbench's keys, as `halcyra --help` lists them from the
# command table, into the README between its two key markers; with --check,
# only says whether the README's list is that one (status 1 when not).
#
#   scripts/readme-keys.sh [--check] [HALCYRA]     (default build/halcyra)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
fi
bin=${1:-build/halcyra}
readme=README.md
keys=$(mktemp)
new=$(mktemp)
trap 'rm -f "$keys" "$new"' EXIT
{
    echo '```'
    "$bin" --help | sed -n '/^Keys on the workbench/,$p'
    echo '```'
} >"$keys"
awk -v keys="$keys" '
    /^<!-- end of keys -->$/ { skip = 0 }
    !skip { print }
    /^<!-- keys: scripts\/readme-keys.sh -->$/ { while ((getline line < keys) > 0) print line; skip = 1; found = 1 }
    END { if (!found) exit 1 }
' "$readme" >"$new" || { echo "readme-keys: no key markers in $readme" >&2; exit 2; }
if [ $check -eq 1 ]; then
    if ! cmp -s "$readme" "$new"; then
        diff "$readme" "$new" || true
        echo "readme-keys: the README's key list is not the command table's: run scripts/readme-keys.sh" >&2
        exit 1
    fi
    exit 0
fi
cp "$new" "$readme"
