#!/usr/bin/env bash
# help.sh PROGRAM ARGS...: runs PROGRAM with ARGS (help2man's --help) and
# writes its output as help2man reads a usage: "Usage:" for "usage:", and
# each further usage line, indented under the first, as an "or:" line. A
# program whose only help is its usage line, printed with status 2 for any
# argument it does not take, gives that line.
set -uo pipefail
program=$1
shift
name=$(basename "$program")
status=0
text=$("$program" "$@" 2>&1) || status=$?
if [ $status -ne 0 ] && { [ $status -ne 2 ] || [[ $text != usage:* ]]; }; then
    printf '%s\n' "$text" >&2
    exit 1
fi
printf '%s\n' "$text" | awk -v name="$name" '
    NR == 1 { sub(/^usage:/, "Usage:") }
    /^Usage:/ { usage = 1; print; next }
    usage && $1 == name { sub(/^ +/, "  or: "); print; next }
    { usage = 0; print }'
