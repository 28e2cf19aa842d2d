#!/usr/bin/env bash
# Configures and builds the project as a machine without the test packages would
# (GoogleTest and pkg-config hidden from CMake): the configure step names the
# packages in one line and the programs build; asked for the tests, configure fails
# and names them.
set -euo pipefail
source=$1 dir=$2 generator=$3 compiler=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
rm -rf "$dir"
mkdir -p "$dir"

cmake -S "$source" -B "$dir/auto" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" "${hidden[@]}" \
  >"$dir/auto.log" 2>&1 || { cat "$dir/auto.log" >&2; fail "configure without the test packages"; }
said=$(grep -c 'Tests not built' "$dir/auto.log" || true)
[ "$said" = 1 ] || { cat "$dir/auto.log" >&2; fail "configure said 'Tests not built' $said times"; }
grep -qx -- '-- Tests not built, their packages are missing: apt-get install libgtest-dev pkg-config libvterm-dev adds them' \
  "$dir/auto.log" || { cat "$dir/auto.log" >&2; fail "the line naming the packages"; }
grep -qi 'warning\|error' "$dir/auto.log" && { cat "$dir/auto.log" >&2; fail "configure warned"; }
cmake --build "$dir/auto" -j 2 >"$dir/build.log" 2>&1 || { tail -30 "$dir/build.log" >&2; fail "build"; }
"$dir/auto/glmr" --version | grep -qx 'glmr [0-9.]*' || fail "glmr --version"
"$dir/auto/glmr-mansion" --version | grep -qx 'glmr-mansion [0-9.]*' || fail "glmr-mansion --version"
[ ! -e "$dir/auto/glmr_test" ] || fail "the tests were built"

if cmake -S "$source" -B "$dir/on" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" "${hidden[@]}" \
  -DGLMR_TESTS=ON >"$dir/on.log" 2>&1; then
  fail "GLMR_TESTS=ON configured without the test packages"
fi
# CMake wraps the error's lines.
tr -s ' \n' '  ' <"$dir/on.log" | grep -q 'not installed: libgtest-dev pkg-config libvterm-dev' || { cat "$dir/on.log" >&2; fail "the error naming the packages"; }
rm -rf "$dir"
echo "without the test packages: configured, named them, built both programs; GLMR_TESTS=ON refused"
