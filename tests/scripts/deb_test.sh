#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory, lists its contents
# and checks its name, version and files; the packaged programs answer --version.
# Exit status 77 (a skipped test) when cpack or dpkg-deb is missing.
set -euo pipefail
build=$1 version=$2
for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "Skipped: $tool is not installed (Debian: apt-get install cmake dpkg)"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  fail "cpack"
}
shopt -s nullglob
debs=("$out"/*.deb)
[ ${#debs[@]} = 1 ] || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
echo "Built $(basename "$deb"):"
dpkg-deb -c "$deb"
[ "$(basename "$deb")" = "glmr_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = glmr ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected='./usr/bin/glmr
./usr/bin/glmr-mansion
./usr/share/doc/glmr/README.md
./usr/share/glmr/starter.txt
./usr/share/man/man1/glmr-mansion.1
./usr/share/man/man6/glmr.6'
[ "$files" = "$expected" ] || fail "contents differ from: $expected"
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/glmr" --version)" = "glmr $version" ] || fail "packaged glmr --version"
[ "$("$out/root/usr/bin/glmr-mansion" --version)" = "glmr-mansion $version" ] || fail "packaged glmr-mansion --version"
echo "deb: all as expected"
