#!/usr/bin/env bash
# Every parameterised test shows its case by name: a parameter printed as a byte dump
# holds addresses, so the test's name would change from build to build.
set -euo pipefail
test_program=$1
dumps=$("$test_program" --gtest_list_tests | grep 'byte object' || true)
if [ -n "$dumps" ]; then
  echo "Parameterised tests without a readable name (give the case a PrintTo):" >&2
  echo "$dumps" >&2
  exit 1
fi
echo "$("$test_program" --gtest_list_tests | grep -c 'GetParam()') parameterised tests, all named"
