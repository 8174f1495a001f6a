#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets of tests/fuzz
# with clang into build-fuzz and runs each (default: all) for SECONDS
# (default 20), starting from its seeds in tests/fuzz/corpus/<target>.
# Inputs that found new paths stay in build-fuzz/corpus/<target>; an input
# that breaks something is kept as build-fuzz/findings/<target>-crash-*
# (rerun it with: build-fuzz/tests/fuzz/<target> FILE).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_status_receive fuzz_numbers fuzz_storage fuzz_settings)

out="$here/build-fuzz"
CXX=${CXX:-$(command -v clang++-14 || command -v clang++)} \
  bash "$here/scripts/build.sh" "$out" -DTARNEX_FUZZ=ON
mkdir -p "$out/findings"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  log="$out/$t.log"
  # The panel's own complaints about what it reads go to stderr on almost
  # every input: -close_fd_mask=2 drops them, the sanitizers' reports stay.
  if "$out/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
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
