#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets of tests/fuzz
# with clang into build-fuzz and runs each (default: all) for SECONDS
# (default 20), starting from its seeds in tests/fuzz/corpus/<target>.
# Inputs that found new paths stay in build-fuzz/corpus/<target>; an input
# that breaks something is kept as build-fuzz/findings/<target>-crash-*
# (rerun it with: build-fuzz/tests/fuzz/<target> FILE).
#
# fuzz.sh --runs N [--max-time SECONDS] [--merge] [TARGET...]: a long run,
# each target one after the other until N inputs (a campaign wants about
# 10^7), or SECONDS if that comes first; prints per target the inputs run,
# inputs per second, wall time, coverage (cov/ft) at start and end and the
# findings, then a table of all.
#
# fuzz.sh --merge [TARGET...]: minimises build-fuzz/corpus/<target> and
# tests/fuzz/corpus/<target> together into a fresh folder and puts that in
# place of tests/fuzz/corpus/<target>. With --runs, after the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

seconds=20 runs="" max_time=0 merge=0
if [[ ${1:-} == --* ]]; then
  while [ $# -gt 0 ]; do
    case $1 in
      --runs) runs=$2; shift 2 ;;
      --max-time) max_time=$2; shift 2 ;;
      --merge) merge=1; shift ;;
      --*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
      *) break ;;
    esac
  done
  [ -z "$runs" ] || [[ $runs =~ ^[0-9]+$ ]] || { echo "fuzz: --runs wants a count" >&2; exit 2; }
  [[ $max_time =~ ^[0-9]+$ ]] || { echo "fuzz: --max-time wants seconds" >&2; exit 2; }
else
  seconds=${1:-20}
  shift || true
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_status_receive fuzz_numbers fuzz_storage fuzz_settings)

out="$here/build-fuzz"
CXX=${CXX:-$(command -v clang++-14 || command -v clang++)} \
  bash "$here/scripts/build.sh" "$out" -DTARNEX_FUZZ=ON
mkdir -p "$out/findings"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The scratch files on a memory file system: the panel's saves are synced,
# and a disk's sync would be most of an input's time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The panel's own complaints about what it reads go to stderr on almost
# every input: -close_fd_mask=2 drops them, the sanitizers' reports stay.
common=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=2)

# "N files, B bytes" of a corpus folder.
corpus_size() {
  find "$1" -type f -printf '%s\n' | awk '{ n++; b += $1 } END { printf "%d files, %d bytes", n, b }'
}
# "cov ft" of a libFuzzer status line.
coverage() { sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) .*/\1 \2/p' | tail -n 1; }

if [ -z "$runs" ] && [ "$merge" -eq 0 ]; then
  failed=()
  for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    log="$out/$t.log"
    if "$out/tests/fuzz/$t" -max_total_time="$seconds" "${common[@]}" \
        -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
        "$out/corpus/$t" "$here/tests/fuzz/corpus/$t" >"$log" 2>&1; then
      execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      echo "fuzz: $t: ${execs:-?} inputs in ${seconds} s, no finding"
    else
      echo "fuzz: $t: FINDING (log $log):" >&2
      grep -v '^#[0-9]' "$log" | tail -n 60 >&2
      failed+=("$t")
    fi
  done
  [ ${#failed[@]} -eq 0 ] || { echo "fuzz: findings in ${failed[*]}" >&2; exit 1; }
  exit 0
fi

# What was fuzzed, so that a long run's figures can be tied to the code.
rev=$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$here" diff --quiet HEAD 2>/dev/null || rev="$rev+local changes"

failed=()
if [ -n "$runs" ]; then
  rows=()
  for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    log="$out/$t-long.log"
    stamp=$(mktemp)
    start=$SECONDS
    status=0
    # At low priority on a shared machine an input can wait its turn for
    # seconds: a long run gives each a minute before it counts as a hang.
    "$out/tests/fuzz/$t" -runs="$runs" -max_total_time="$max_time" "${common[@]}" \
      -timeout=60 \
      -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
      "$out/corpus/$t" "$here/tests/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
    wall=$((SECONDS - start))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    read -r cov0 ft0 < <(grep -a 'INITED' "$log" | coverage) || true
    read -r cov1 ft1 < <(grep -a '^#[0-9]' "$log" | coverage) || true
    # A slow unit is libFuzzer's note of the slowest input so far (over 10 s
    # of wall time, at nice 19 on a busy machine), not a failure.
    found=$(find "$out/findings" -name "$t-*" ! -name "$t-slow-unit-*" -newer "$stamp" \
      -printf "%f " 2>/dev/null | sed "s/ $//")
    rm -f "$stamp"
    if [ "$status" -ne 0 ] || [ -n "$found" ]; then
      findings="${found:-exit $status}"
      failed+=("$t")
    elif [ "${execs:-0}" -lt "$runs" ]; then
      findings="none (time bound reached before $runs inputs)"
    else
      findings="none"
    fi
    row="$t | ${execs:-?} | ${rate:-?} | $((wall / 60)) min $((wall % 60)) s"
    row="$row | ${cov0:-?} / ${ft0:-?} | ${cov1:-?} / ${ft1:-?} | $findings"
    rows+=("$row")
    echo "fuzz: $row"
    if [ -n "$found" ] || [ "$status" -ne 0 ]; then
      echo "fuzz: $t: FINDING (log $log):" >&2
      grep -av '^#[0-9]' "$log" | tail -n 60 >&2
    fi
  done
  echo "fuzz: long run of $rev, up to $runs inputs each"
  echo "target | executions | exec/s | wall time | cov / ft at start | cov / ft at end | findings"
  printf '%s\n' "${rows[@]}"
fi

if [ "$merge" -eq 1 ]; then
  for t in "${targets[@]}"; do
    seeds="$here/tests/fuzz/corpus/$t"
    mkdir -p "$out/corpus/$t" "$seeds"
    # A merge leaves out the inputs that break the target, so a target that
    # breaks on its own seeds would lose them: that is to be fixed first.
    if ! "$out/tests/fuzz/$t" -runs=0 "${common[@]}" "$seeds" >"$out/$t-merge.log" 2>&1; then
      echo "fuzz: $t: breaks on tests/fuzz/corpus/$t, not merged (log $out/$t-merge.log)" >&2
      failed+=("$t")
      continue
    fi
    fresh="$out/merged/$t"
    rm -rf "$fresh"
    mkdir -p "$fresh"
    if ! "$out/tests/fuzz/$t" -merge=1 "${common[@]}" \
        "$fresh" "$out/corpus/$t" "$seeds" >>"$out/$t-merge.log" 2>&1 ||
        [ -z "$(ls -A "$fresh")" ]; then
      echo "fuzz: $t: merge failed, corpus left as it was (log $out/$t-merge.log)" >&2
      failed+=("$t")
      continue
    fi
    before=$(corpus_size "$seeds")
    find "$seeds" -mindepth 1 -delete
    mv "$fresh"/* "$seeds"/
    echo "fuzz: $t: tests/fuzz/corpus/$t was $before, is $(corpus_size "$seeds")"
  done
fi
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: findings in ${failed[*]}" >&2; exit 1; }
