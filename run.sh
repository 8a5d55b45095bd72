#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install_packages.sh
./scripts/build.sh

if [[ ! -x build/app/zorv-vpn ]]; then
  echo "zorv-vpn is not built yet: the desktop program does not exist in this version." >&2
  echo "Built so far: the core library, its tests and benchmarks (build/)." >&2
  exit 1
fi
exec build/app/zorv-vpn "$@"
