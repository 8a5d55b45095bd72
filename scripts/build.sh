#!/usr/bin/env bash
# Configures and builds into build/ with every core: the given targets, or everything.
# Developers with ccache get it as the compiler launcher (CCACHE_BASEDIR lets worktrees share hits).
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Ninja schedules every target's compiles as soon as their inputs exist (make waits for whole
# libraries); a build folder made with another generator keeps it.
generator=()
if [[ ! -f build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)" "${targets[@]}"
