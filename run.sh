#!/usr/bin/env bash
# Builds the server with what it loads (target taviserver_run, no tests) and
# runs it in console mode with a local data folder under ./var (registry, run
# folder, database). Stop it with Ctrl+C or Q.
set -euo pipefail
cd "$(dirname "$0")"
. ./cmake/install-packages.sh
halcyra_install_packages
halcyra_build taviserver_run

root="$(pwd)/var"
export HALCYRA_REGISTRY="$root/registry"
export HALCYRA_RUN_DIR="$root/run"
mkdir -p "$HALCYRA_REGISTRY" "$HALCYRA_RUN_DIR" "$root/db"
chmod 700 "$HALCYRA_RUN_DIR"

# First run: the action database lives in ./var/db (64 MB, made by the
# engine's own create call); "DatabaseFile" names its folder. A file path left
# by an older run becomes its folder.
key='HKLM\SOFTWARE\Quandrel\Halcyra\TaviServer'
current="$(build/bin/halcyra-reg get "$key" DatabaseFile 2>/dev/null || true)"
case "$current" in
  */TaviDB.mdb) build/bin/halcyra-reg set "$key" DatabaseFile string "${current%/TaviDB.mdb}" ;;
esac
if [ -z "$current" ]; then
  [ -f "$root/db/TaviDB.mdb" ] || python3 server/make_database.py build/bin "$root/db" 64
  build/bin/halcyra-reg set "$key" DatabaseFile string "$root/db"
  build/bin/halcyra-reg set "$key" DatabaseSize dword 64
fi

exec build/bin/TaviServer CONSOLE
