#!/usr/bin/env bash
# Every command that writes a file, under each way a write can fail, one
# table: writer x fault. A writer's target already holds a previous file;
# the fault stops the write, and the command must
#   - end with status 1,
#   - say one line on standard error naming the target and the reason,
#   - leave the previous file byte for byte as it was,
#   - leave no other file behind (no temporary file under any name).
# Faults:
#   size_limit - a file-size limit of 0 blocks, SIGXFSZ ignored, so every
#                write of a file fails with EFBIG ("File too large");
#   no_permission - the target's folder takes no new file ("Permission
#                denied"); root ignores permission bits, so as root the
#                command runs as the user nobody through setpriv;
#   not_a_folder - the target's folder is a plain file ("Not a directory").
# The outputs of a command that writes two files (the export) are tested as
# the one that fails while the other one's folder stays open: neither changes.
# Under the size limit both fail, and the first written is the one named.
#
# usage: writer_failures.sh [HALCYRA]   (run from the build directory)
set -u
build=${RUVO_BINARY_DIR:-$PWD}
source_dir=${RUVO_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# The commands run as nobody must reach their inputs.
chmod 755 "$work"
unset DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ---- Inputs every row reads (in $work/in, readable by anyone) ----
mkdir -p "$work/in"
cp "$build/assets/wipeout.fbx" "$build/assets/wipeout_texture.png" "$work/in/"
cp "$source_dir"/demo/score/*.txt "$work/in/"
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00' >"$work/in/sync_scene.track"
chmod -R a+rX "$work/in"
in=$work/in

# ---- The writers: name | what they write (OUT is the target) ----
# Each command line has OUT where the failing target goes and OTHER where a
# second output goes (in an open folder of its own).
writers=(
    "halcyra-score decl|$build/generators/halcyra-score/halcyra-score --decl OUT --impl OTHER $in/scene.txt $in/cube.txt"
    "halcyra-score impl|$build/generators/halcyra-score/halcyra-score --decl OTHER --impl OUT $in/scene.txt $in/cube.txt"
    "ruvo-tracks export|$build/tools/ruvo-tracks/ruvo-tracks export sync --decl OUT --impl OTHER scene"
    "ruvo-fbxinfo --obj|$build/tools/ruvo-fbxinfo/ruvo-fbxinfo --obj OUT $in/wipeout.fbx"
    "shipview|$build/tools/shipview/shipview $in/wipeout.fbx $in/wipeout_texture.png OUT top"
    "shipgen|$build/generators/ship/shipgen OUT"
    "liverygen|$build/generators/ship/liverygen OUT"
    "fontgen|$build/generators/fontgen/fontgen $source_dir/generators/fontgen/debug_font.txt OUT"
    "radio-tekno|$build/generators/radio-tekno/radio-tekno --ogg OUT"
)
# Every command runs in the inputs' folder: ruvo-tracks takes a relative base only.
tracks_cwd=$work/in

faults=(size_limit no_permission not_a_folder)
declare -A reason=([size_limit]="File too large" [no_permission]="Permission denied"
    [not_a_folder]="Not a directory")

as_nobody=""
if [ "$(id -u)" -eq 0 ]; then
    if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
        as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
    fi
fi

listing() { (cd "$1" && find . | LC_ALL=C sort); }

results=()
for row in "${writers[@]}"; do
    IFS='|' read -r name command <<<"$row"
    for fault in "${faults[@]}"; do
        if [ "$fault" = no_permission ] && [ "$(id -u)" -eq 0 ] && [ -z "$as_nobody" ]; then
            results+=("$name|$fault|skipped (root without setpriv)")
            continue
        fi
        case=$work/case
        rm -rf "$case"
        mkdir -p "$case/out" "$case/other"
        printf 'the previous file of %s\n' "$name" >"$case/out/target"
        printf 'the previous other file\n' >"$case/other/target"
        cp "$case/out/target" "$case/previous"
        cp "$case/other/target" "$case/previous_other"
        out=$case/out/target
        if [ "$fault" = not_a_folder ]; then
            printf 'a plain file\n' >"$case/plain"
            out=$case/plain/target
        fi
        line=${command//OUT/$out}
        line=${line//OTHER/$case/other/target}
        chmod 755 "$case"
        chmod 777 "$case/other"
        chmod 644 "$case/other/target"
        before_out=$(listing "$case/out") before_other=$(listing "$case/other")
        wrap=""
        case $fault in
            size_limit) wrap="trap '' XFSZ; ulimit -f 0;" ;;
            no_permission)
                chmod 555 "$case/out"
                [ "$(id -u)" -eq 0 ] && wrap="exec $as_nobody"
                ;;
        esac
        # Standard error through a pipe: a file-size limit does not bind it.
        err=$(cd "$tracks_cwd" && bash -c "$wrap $line" 2>&1 >/dev/null)
        status=$?
        chmod 755 "$case/out"
        verdict=ok
        [ "$status" -eq 1 ] || { fail "$name, $fault: status $status, not 1"; verdict="status $status"; }
        lines=$(printf '%s\n' "$err" | grep -c .)
        [ "$lines" -eq 1 ] || { fail "$name, $fault: $lines lines: $err"; verdict="$lines lines"; }
        # Under a size limit the export's two files both fail; the first named is the one.
        named=$out
        [ "$fault" = size_limit ] && [[ $line == *"$case/other/target"* ]] &&
            [[ $err == *"cannot write $case/other/target: "* ]] && named=$case/other/target
        grep -qF "cannot write $named: ${reason[$fault]}" <<<"$err" ||
            { fail "$name, $fault: message: $err"; verdict="message"; }
        cmp -s "$case/out/target" "$case/previous" ||
            { fail "$name, $fault: the previous file changed"; verdict="previous changed"; }
        cmp -s "$case/other/target" "$case/previous_other" ||
            { fail "$name, $fault: the other output changed"; verdict="other changed"; }
        [ "$(listing "$case/out")" = "$before_out" ] && [ "$(listing "$case/other")" = "$before_other" ] ||
            { fail "$name, $fault: files left behind: $(listing "$case/out") $(listing "$case/other")"; verdict="stray file"; }
        [ "$fault" != not_a_folder ] || [ "$(cat "$case/plain")" = "a plain file" ] ||
            { fail "$name, $fault: the plain file changed"; verdict="plain changed"; }
        results+=("$name|$fault|$verdict: status $status, \"$err\"")
    done
done

printf '%-20s %-14s %s\n' writer fault result
for r in "${results[@]}"; do
    IFS='|' read -r name fault verdict <<<"$r"
    printf '%-20s %-14s %s\n' "$name" "$fault" "$verdict"
done
[ "$failures" -eq 0 ] || { echo "FAIL: $failures checks"; exit 1; }
echo "writer failures: all ${#results[@]} cases passed"
