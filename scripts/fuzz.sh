#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang and libFuzzer, in build-fuzz) and runs
# each for a given time on its corpus, then prints executions, coverage and
# findings per target.
#
#   scripts/fuzz.sh [--seconds N] [--jobs J] [--quiet] [--fbx-samples] [TARGET...]
#
# TARGET is a name such as track_fuzz (default: every target). Each run first
# replays the target's regression inputs (fuzz/regressions/<target>/), then
# fuzzes for N seconds (default 60) in one process; J targets (default 1)
# run side by side, each in a process of its own. The corpus it grows lives
# in build-fuzz/corpus/<target>; seeds come from fuzz/corpus/<target>, the
# generated assets of the normal build (build/assets: the head of the music),
# the shared sample textures (read in place), small audio files made with sox
# and small FBX files written by fbx_seeds (fuzz/fbx_seeds.cpp). FBX inputs
# are kept under 16 KB; --fbx-samples lifts that and adds the shared FBX
# samples (read in place) and the generated ship as seeds, whole files up to
# 200 KB that slow every execution about tenfold. Memory limits: 1024 MB
# resident, 512 MB in one allocation, so an allocation a file can blow up is
# a finding. A crash, hang, leak or sanitizer report is kept in
# build-fuzz/findings/<target>/ and makes the script fail; add the input to
# fuzz/regressions/<target>/ once it is fixed.
#
# RUVO_FUZZ_BUILD_DIR (build-fuzz) and RUVO_BUILD_DIR (build, for the assets)
# move the trees, RUVO_SHARED_DIR the shared samples (../shared); RUVO_FUZZ_ARGS
# adds libFuzzer flags.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60
jobs=1
quiet=0
fbx_samples=0
targets=()
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --quiet) quiet=1; shift ;;
        --fbx-samples) fbx_samples=1; shift ;;
        -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done

fuzz=${RUVO_FUZZ_BUILD_DIR:-build-fuzz}
assets=${RUVO_BUILD_DIR:-build}/assets
shared=${RUVO_SHARED_DIR:-$root/../shared}/fbx-samples

log() { [ $quiet -eq 1 ] || echo "$@"; }

# The build: clang only here, the rest of the project does not need it.
if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (packages clang and libclang-rt-14-dev)" >&2
    exit 2
fi
cmake -S fuzz -B "$fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
all=$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
[ ${#targets[@]} -gt 0 ] || read -r -a targets <<<"$(echo $all)"
tools=()
[[ " ${targets[*]} " == *" fbx_fuzz "* ]] && tools+=(fbx_seeds)
cmake --build "$fuzz" -j "$(nproc)" --target "${targets[@]}" "${tools[@]}" >/dev/null

# Seeds made at run time, kept out of the repository.
made=$fuzz/seeds
make_audio_seeds() {
    local dir=$made/audio
    [ -d "$dir" ] && return
    mkdir -p "$dir"
    command -v sox >/dev/null || return 0
    sox -n -r 8000 -c 1 "$dir/mono.ogg" synth 0.05 sine 440 2>/dev/null || true
    sox -n -r 22050 -c 2 "$dir/stereo.ogg" synth 0.05 sine 440 sine 660 2>/dev/null || true
    sox -n -r 8000 -c 1 -b 16 "$dir/mono16.wav" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 2 -b 8 "$dir/stereo8.wav" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 1 -b 24 "$dir/mono24.wav" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 1 -e floating-point -b 32 "$dir/float.wav" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 3 -b 16 "$dir/three.wav" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 1 "$dir/mono.aiff" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 1 "$dir/mono.flac" synth 0.01 sine 440 2>/dev/null || true
    sox -n -r 8000 -c 1 "$dir/mono.au" synth 0.01 sine 440 2>/dev/null || true
}
# A seed folder per target: links to the files that fit it.
seed_dir() {
    local target=$1 dir=$made/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    link() { for f in "$@"; do [ -f "$f" ] && ln -sf "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$dir/"; done; }
    case $target in
        fbx_fuzz)
            # Small files of every version and encoding, checked by the
            # generator against the reader; the samples only when asked for.
            if ! "$fuzz/fbx_seeds" "$dir" >&2; then
                echo "fuzz: fbx_seeds could not write the FBX seeds" >&2
                exit 2
            fi
            [ $fbx_samples -eq 1 ] && link "$shared"/*.fbx "$assets"/*.fbx
            ;;
        # Small seeds only: a large one raises the input size libFuzzer works
        # at, and every execution pays for it (fuzz/corpus/png_fuzz covers the
        # layouts of the generated texture in a few dozen bytes each).
        png_fuzz) link "$shared"/textures/*.png ;;
        music_fuzz)
            make_audio_seeds
            link "$made"/audio/*.ogg
            # The show's music cut short: its headers and first pages.
            [ -f "$assets/radio_tekno.ogg" ] && head -c 65536 "$assets/radio_tekno.ogg" >"$dir/radio_tekno_head.ogg"
            ;;
        sound_fuzz) make_audio_seeds; link "$made"/audio/* ;;
    esac
    echo "$dir"
}

# Leaks inside system libraries that our code cannot release.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# fuzz_target TARGET: the regression inputs, then the fuzzing; its line of
# the report goes to build-fuzz/TARGET.result, the status says if it failed.
fuzz_target() {
    local target=$1 bin name corpus findings output result flags regressions replayed seeds rc
    local execs rate last cov ft units found artifact kind
    bin=$fuzz/$target
    name=${target%_fuzz}
    corpus=$fuzz/corpus/$target
    findings=$fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    output=$fuzz/$target.log
    result=$fuzz/$target.result
    flags=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 -print_final_stats=1
        -artifact_prefix="$findings/" -close_fd_mask=3)
    [ -f "fuzz/dict/$name.dict" ] && flags+=(-dict="fuzz/dict/$name.dict")
    # Inputs as small as the seeds: a unit left in the corpus from a run on
    # the whole samples would otherwise raise the size of every input.
    [ "$target" = fbx_fuzz ] && [ $fbx_samples -eq 0 ] && flags+=(-max_len=16384)
    # shellcheck disable=SC2206
    flags+=(${RUVO_FUZZ_ARGS:-})

    # Regression inputs: each must pass on its own.
    regressions=()
    [ -d "fuzz/regressions/$target" ] && mapfile -t regressions < <(find "fuzz/regressions/$target" -type f | sort)
    replayed="0"
    if [ ${#regressions[@]} -gt 0 ]; then
        if ! "$bin" "${flags[@]}" "${regressions[@]}" >"$output" 2>&1; then
            echo "fuzz: $target fails on a regression input:" >&2
            tail -n 40 "$output" >&2
            printf '%-12s %s\n' "$name" "REGRESSION FAILED (see $output)" >"$result"
            return 1
        fi
        replayed=${#regressions[@]}
    fi

    seeds=()
    [ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
    seeds+=("$(seed_dir "$target")")
    log "fuzz: $target for $seconds s (corpus $corpus, seeds ${seeds[*]})"
    rc=0
    "$bin" "${flags[@]}" -max_total_time="$seconds" "$corpus" "${seeds[@]}" >"$output" 2>&1 || rc=$?

    stat() { sed -n "s/^stat::$1: *//p" "$output" | tail -n 1; }
    execs=$(stat number_of_executed_units)
    rate=$(stat average_exec_per_sec)
    last=$(grep -E '^#[0-9]+' "$output" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    units=$(find "$corpus" -type f | wc -l)
    if [ $rc -eq 0 ]; then
        found="none"
    else
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$output" | tail -n 1)
        kind=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|runtime error: .*|ERROR: libFuzzer: [a-z-]+|property does not hold: .*' "$output" || echo "exit $rc")
        found="$kind -> ${artifact:-$output}"
        echo "fuzz: $target found a problem: $found" >&2
        grep -A 25 -m1 -E '^==[0-9]+==ERROR|runtime error|property does not hold' "$output" >&2 || tail -n 30 "$output" >&2
    fi
    printf '%-12s %6s s %10s execs %7s/s  cov %6s  ft %6s  corpus %5s  regressions %3s  findings: %s\n' \
        "$name" "$seconds" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$units" "$replayed" "$found" >"$result"
    return $rc
}

# The audio seeds are shared: made once, before the targets start.
[[ " ${targets[*]} " == *" music_fuzz "* || " ${targets[*]} " == *" sound_fuzz "* ]] && make_audio_seeds
status=0
running=0
for target in "${targets[@]}"; do
    rm -f "$fuzz/$target.result"
    fuzz_target "$target" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
report=()
for target in "${targets[@]}"; do
    report+=("$(cat "$fuzz/$target.result" 2>/dev/null || printf '%-12s %s' "${target%_fuzz}" "NO RESULT")")
done

printf '%s\n' "${report[@]}"
exit $status
