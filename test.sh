#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. ./cmake/install-packages.sh
halcyra_install_packages
halcyra_build
cd build
status=0
# Most end-to-end scripts spend their time waiting on the programs' timers and
# peers: twice as many tests at a time as there are processors.
ctest --output-on-failure -j "$(( $(nproc) * 2 ))" --timeout 600 --output-junit "$PWD/Testing/ctest-report.xml" || status=$?
python3 ../cmake/skip_reasons.py Testing/ctest-report.xml
exit $status
