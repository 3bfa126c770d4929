#!/bin/sh
# Starts a test program for CTest. While the program only lists its tests (the
# discovery after it is built), what it writes to standard error as its
# libraries load goes to <program>.discovery.log beside it instead of the
# build's output; a failed listing shows that file.
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    log="$1.discovery.log"
    "$@" 2>"$log"
    status=$?
    [ "$status" -eq 0 ] || cat "$log" >&2
    exit "$status"
  fi
done
exec "$@"
