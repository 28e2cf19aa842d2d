#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory, lists its contents
# and checks its name, version, maintainer and files; the packaged programs answer
# --version, are stripped and (in a hardened build) hardened; lintian, where it is
# installed, finds no error and no warning. Exit status 77 (a skipped test) when
# cpack or dpkg-deb is missing.
set -euo pipefail
build=$1 version=$2 hardened=$3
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
./usr/share/doc/glmr/changelog.gz
./usr/share/doc/glmr/copyright
./usr/share/glmr/starter.txt
./usr/share/lintian/overrides/glmr
./usr/share/man/man1/glmr-mansion.1.gz
./usr/share/man/man6/glmr.6.gz'
[ "$files" = "$expected" ] || fail "contents differ from: $expected"
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/glmr" --version)" = "glmr $version" ] || fail "packaged glmr --version"
[ "$("$out/root/usr/bin/glmr-mansion" --version)" = "glmr-mansion $version" ] || fail "packaged glmr-mansion --version"
maintainer=$(sed -n 's/^GLMR_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "maintainer $(dpkg-deb -f "$deb" Maintainer)"
[ "$(gzip -dc "$out/root/usr/share/doc/glmr/changelog.gz" | head -1)" = "glmr ($version) unstable; urgency=medium" ] ||
  fail "changelog's first line"
gzip -dc "$out/root/usr/share/doc/glmr/changelog.gz" | grep -qF -- " -- $maintainer  " || fail "changelog's maintainer"

for program in glmr glmr-mansion; do
  sections=$(readelf -SW "$out/root/usr/bin/$program" | awk '{print $2}')
  for section in .symtab .comment .debug_info; do
    ! grep -qxF -- "$section" <<<"$sections" || fail "packaged $program keeps $section"
  done
done

# hardening-check's lines for both programs. Two of its recognisers cannot answer yes
# for any program of Debian 12: stack-clash probes it knows only in the loop of a
# variable-sized allocation (this code has none), and control-flow protection only
# from a program-wide note that the linker leaves off because glibc's start files
# (crti.o, Scrt1.o) are not marked. On amd64 the compiler's part is checked instead:
# the probes of the large fixed frames, and the marks of every object compiled.
if [ "$hardened" != ON ]; then
  echo "hardening-check: not a hardened build (Debug, sanitizer or fuzz)"
elif ! command -v hardening-check >/dev/null; then
  echo "Skipped: hardening-check is not installed (Debian: apt-get install devscripts)"
else
  for program in glmr glmr-mansion; do
    file=$out/root/usr/bin/$program
    report=$(hardening-check "$file" || true)
    echo "$report"
    for line in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
      "Read-only relocations" "Immediate binding"; do
      grep -q "^ $line: yes" <<<"$report" || fail "$program: hardening-check's $line"
    done
    [ "$(dpkg --print-architecture)" = amd64 ] || continue
    code=$(objdump -d --no-show-raw-insn "$file")
    if ! grep -q "^ Stack clash protection: yes" <<<"$report"; then
      grep -A1 -E 'sub +\$0x1000,%rsp' <<<"$code" | grep -qE 'orq +\$0x0,\(%rsp\)' ||
        fail "$program: no stack-clash probes"
    fi
  done
  # Every object compiled for the programs is marked for IBT and SHSTK.
  if [ "$(dpkg --print-architecture)" = amd64 ] && ! grep -q "^ Control flow integrity: yes" <<<"$report"; then
    shopt -s globstar
    objects=("$build"/libglmr_*.a "$build"/CMakeFiles/glmr.dir/**/*.o "$build"/CMakeFiles/glmr-mansion.dir/**/*.o)
    compiled=$(for o in "${objects[@]}"; do case $o in *.a) ar t "$o" ;; *) echo "$o" ;; esac; done | wc -l)
    marked=$(readelf -n "${objects[@]}" | grep -c 'x86 feature: IBT, SHSTK' || true)
    echo " Control flow protection: $marked of the $compiled objects compiled for them marked IBT, SHSTK"
    [ "$marked" = "$compiled" ] || fail "control-flow protection: $marked of $compiled objects marked"
  fi
fi

if command -v lintian >/dev/null; then
  status=0
  findings=$(lintian --pedantic --info --fail-on error,warning "$deb" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$findings" || true
  [ "$status" = 0 ] || fail "lintian found errors or warnings (status $status)"
  echo "lintian: no error and no warning"
else
  echo "Skipped: lintian is not installed (Debian: apt-get install lintian)"
fi
echo "deb: all as expected"
