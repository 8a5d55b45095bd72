#!/usr/bin/env bash
# The C++ tests under sanitizers, each kind in a build folder of its own (configured with ZORV_SANITIZE):
#   scripts/sanitize.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer over every C++ test program
#                              and the daemon end to end, into build-asan/
#   scripts/sanitize.sh tsan   ThreadSanitizer over the engine, API, command and start-up tests, into build-tsan/
# Further arguments go to ctest (-R NAME to run some tests only). Any report fails the test that made it.
# ZORV_SANITIZE_JOBS sets how many compiles and tests run at once (default: every core).
# Not part of ./test.sh: a first build takes long; run it under `nice` beside other work.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-}
case "$kind" in
  asan)
    sanitizers=address,undefined
    # Every test program (the window tests are not built here: they run WebKit over the built page).
    programs='_test$'
    ;;
  tsan)
    sanitizers=thread
    # The code that shares state between threads: the engine's run time and its callers.
    programs='^(zorv_engine(_[a-z]+)?|zorv_api|zorv_commands|zorv_startup)_test$'
    ;;
  *)
    echo "usage: $0 asan|tsan [ctest arguments...]" >&2
    exit 2
    ;;
esac
shift
dir=build-$kind
jobs=${ZORV_SANITIZE_JOBS:-$(nproc)}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_BENCH=OFF \
  -DZORV_SANITIZE="$sanitizers" "${launcher[@]}" >/dev/null

mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\([A-Za-z0-9_-]*\): phony$/\1/p' | grep -v '^cmake_' | grep -E "$programs")
if [[ "$kind" == asan ]]; then
  targets+=(zorv-store-check)
  programs="$programs|^zorv-store-check\$"
fi
build_targets=()
for target in "${targets[@]}"; do
  build_targets+=(--target "$target")
done
cmake --build "$dir" -j"$jobs" "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export TSAN_OPTIONS="second_deadlock_stack=1"
# Known reports about libraries we do not build, each with its reason, sit in scripts/sanitize/.
for tool in lsan tsan; do
  file=$PWD/scripts/sanitize/$tool.supp
  if [[ -f "$file" ]]; then
    variable=${tool^^}_OPTIONS
    export "$variable=${!variable:+${!variable}:}suppressions=$file"
  fi
done
cd "$dir"
ctest -j"$jobs" --output-on-failure -L "$programs" "$@"
