#!/usr/bin/env bash
# Builds the project and runs the server in console mode with a local data
# folder under ./var (registry, run folder, database). Stop it with Ctrl+C or Q.
set -euo pipefail
cd "$(dirname "$0")"
. ./cmake/install-packages.sh
halcyra_install_packages
cmake -S . -B build -G Ninja
cmake --build build

root="$(pwd)/var"
export HALCYRA_REGISTRY="$root/registry"
export HALCYRA_RUN_DIR="$root/run"
mkdir -p "$HALCYRA_REGISTRY" "$HALCYRA_RUN_DIR" "$root/db"
chmod 700 "$HALCYRA_RUN_DIR"

# First run: the action database lives in ./var/db.
key='HKLM\SOFTWARE\Quandrel\Halcyra\TaviServer'
if ! build/bin/halcyra-reg get "$key" DatabaseFile >/dev/null 2>&1; then
  build/bin/halcyra-reg set "$key" DatabaseFile string "$root/db/TaviDB.mdb"
fi

exec build/bin/TaviServer CONSOLE
