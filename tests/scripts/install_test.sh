#!/usr/bin/env bash
# Installs the build into a temporary prefix, lists what was installed and checks it:
# the two programs, their man pages, the starter mansion, the README and the
# package's documents.
set -euo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
listed=$(cd "$prefix" && find . -type f | sort)
echo "Installed into $prefix:"
echo "$listed"
expected='./bin/glmr
./bin/glmr-mansion
./share/doc/glmr/README.md
./share/doc/glmr/changelog.gz
./share/doc/glmr/copyright
./share/glmr/starter.txt
./share/lintian/overrides/glmr
./share/man/man1/glmr-mansion.1.gz
./share/man/man6/glmr.6.gz'
if [ "$listed" != "$expected" ]; then
  echo "FAILED: expected exactly:" >&2
  echo "$expected" >&2
  exit 1
fi

fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$("$prefix/bin/glmr" --version)" = "glmr $version" ] || fail "installed glmr --version"
[ "$("$prefix/bin/glmr-mansion" --version)" = "glmr-mansion $version" ] || fail "installed glmr-mansion --version"
"$prefix/bin/glmr-mansion" check "$prefix/share/glmr/starter.txt" >/dev/null || fail "the installed starter mansion"
# The man pages carry the version and say what the README says for a sysop.
# The pages are compressed as Debian keeps them: unpacked here once.
man=$prefix/man
mkdir "$man"
gzip -dc "$prefix/share/man/man6/glmr.6.gz" >"$man/glmr.6" || fail "glmr.6.gz"
gzip -dc "$prefix/share/man/man1/glmr-mansion.1.gz" >"$man/glmr-mansion.1" || fail "glmr-mansion.1.gz"
grep -q "^\.TH GLMR 6 .*glmr $version" "$man/glmr.6" || fail "glmr.6 header"
grep -q "^\.TH GLMR\\\\-MANSION 1 .*glmr $version" "$man/glmr-mansion.1" || fail "glmr-mansion.1 header"
# The pages' words with roff's \- and font changes taken out.
words() { sed 's/\\-/-/g; s/\\f[BIRP]//g' "$1"; }
page6=$(words "$man/glmr.6")
page1=$(words "$man/glmr-mansion.1")
for word in EDIT INSTALL UNINSTALL TEST /T /N /P /M /I /STDIO /D /H /RAW /UTF8 MANSION.DAT GHOST.DAT GLMR.DAT \
  GLMR.LOG PLAYER.DAT LOGNOW.TXT --help --version "EXIT STATUS" "Runtime error"; do
  grep -qF -- "$word" <<<"$page6" || fail "glmr.6 does not name $word"
done
for word in export import check map --svg news player sample-player --version "EXIT STATUS"; do
  grep -qF -- "$word" <<<"$page1" || fail "glmr-mansion.1 does not name $word"
done
if command -v groff >/dev/null; then
  for page in "$man/glmr.6" "$man/glmr-mansion.1"; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  done
fi
echo "install: all as expected"
