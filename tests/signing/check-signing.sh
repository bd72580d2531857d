#!/bin/bash
# The signed package, end to end, on throwaway keys made for this run and a
# time-stamp authority on the loopback address: scripts/package.sh signs
# with a PKCS#12 file, with a key on a software token (SoftHSM2 through
# PKCS#11) and through the digest-signing steps; scripts/verify-release.sh
# proves each package against this checkout's build, under a UTF-8 locale
# as on most desktops, and rejects tampered ones (a forged signer added to
# the certificates, a certificate posing as a time stamp, entries that are
# no plain files or come twice; a signature nested in another, a time
# stamp written into a description, a case-folded issuer, bytes hidden in
# the certificate table, a zip prepended or commented, another toolchain;
# chosen bytes in the parts of a genuine signature no signature covers: an
# unauthenticated blob, an unknown unsigned attribute, a certificate off
# the signer's path) and a checkout that is not its commit, or that git
# cannot read; it proves the signed MSI given beside the zip and rejects
# one with a byte changed, one built with a launcher from other source
# and one whose signature carries an extra unsigned attribute; it proves honest packages whose time-stamp token carries a
# long chain, whose authority's certificate has expired since, and whose
# signer names a revocation list (served, then not: with --crl); an
# ordinary user's flags, CDPATH and a TMPDIR with a blank (on a noexec
# mount, where this runs as root) do not get in, a relative
# XDG_CACHE_HOME makes no cache in the checkout, a cache folder another
# user can reach is never read (linked by another user, as root; swapped
# by another user, as an ordinary user: two local users made here where
# this runs as root), a damaged cached build is built again, a tool that
# fails ends in a FAIL line, and a missing tool is named, not installed;
# refused keys stop the package command and leave no package behind; the
# unsigned package does not change.  It also checks that the stages that
# run a GoogleTest filter fail when fewer tests ran than they name.
#   check-signing.sh WORK_FOLDER [OSSLSIGNCODE_FOLDER...]
# Each OSSLSIGNCODE_FOLDER holds another osslsigncode (Debian 12's 2.5,
# say, unpacked from its package): verify-release.sh meets the forged
# packages once more with each.
# Leaves WORK_FOLDER/signed/KindharbourAddon-1.0.zip (signed with the
# PKCS#12 file, time-stamped) for tests/signing/run-signed.sh.
set -euo pipefail
shopt -s inherit_errexit
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
other_osslsigncode=()
for other in "${@:2}"; do other_osslsigncode+=("$(cd "$other" && pwd)"); done
rm -rf "${work:?}"/*
cd "$work"
# Only the loopback time-stamp authority is ever asked, never a proxy.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

tsa_pid= crl_pid= swapper_pid= noexec_mount= made_users=()
stop_server() {  # VARIABLE: the server whose process id it holds
  local pid=${!1}
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf -v "$1" ''
  fi
}
stop_tsa() { stop_server tsa_pid; }
# Everything this script made outside its folder, or that runs: the
# servers, the attacker's loop, the noexec mount, the local users.
clean_up() {
  local user
  stop_tsa
  stop_server crl_pid
  [ -z "$swapper_pid" ] || touch "$work/stop-swapping"
  stop_server swapper_pid
  [ -z "$noexec_mount" ] || umount "$noexec_mount" 2>/dev/null || true
  for user in "${made_users[@]}"; do userdel "$user" 2>/dev/null || true; done
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=()
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures+=("$1"); }

# run NAME EXPECTED_EXIT COMMAND...: output (both streams) in out/NAME.
run() {
  local name=$1 expected=$2 status=0
  shift 2
  mkdir -p out
  "$@" < /dev/null > "out/$name" 2>&1 || status=$?
  if [ "$status" = "$expected" ]; then
    pass "$name exits with $expected"
  else
    fail "$name exits with $status, not $expected; its output:"
    sed 's/^/    /' "out/$name"
  fi
}
# has_line NAME LINE: the output of NAME has LINE, whole.
has_line() {
  if grep -q -x -F -- "$2" "out/$1"; then pass "$1 says: $2"; else
    fail "$1 does not say: $2"; sed 's/^/    /' "out/$1"; fi
}
# has_match NAME REGEX: a line of NAME's output matches REGEX, whole.
has_match() {
  if grep -q -x -E -- "$2" "out/$1"; then pass "$1 has a line like: $2"; else
    fail "$1 has no line like: $2"; sed 's/^/    /' "out/$1"; fi
}
lacks() {  # NAME TEXT
  if grep -q -F -- "$2" "out/$1"; then fail "$1 shows: $2"; else pass "$1 never shows: $2"; fi
}
no_package() {  # FOLDER
  if [ -e "$1/KindharbourAddon-1.0.zip" ]; then fail "a package was left in $1"; else
    pass "no package in $1"; fi
}

package=("$top/scripts/package.sh")
# pack_package: the packing every release package gets, for the tampered
# ones below (a forger packs them so too).
source "$top/scripts/authenticode.sh"
# verify-release.sh keeps no build unless it is given a cache folder: the
# tests, which verify many packages of one build, give theirs.
cache=$work/cache

# verify-release.sh builds only a checkout that is its commit, unchanged.
# The tests are of this tree's files as they are, committed or not: they
# are committed into a repository of the test's own, with this tree as its
# working tree, and verify-release.sh runs with that repository.
snapshot=$work/snapshot.git
# commit_tree GIT_DIR [LEFT_OUT [CHANGED]]: this tree's files, as they are,
# committed in GIT_DIR (a new repository), but for the file LEFT_OUT (then
# untracked) and the file CHANGED (committed with other content); prints
# the commit.
commit_tree() {
  local dir=$1 left_out=${2:-} changed=${3:-} blob
  git init -q --bare "$dir"
  GIT_DIR=$dir GIT_WORK_TREE=$top git add -A
  [ -z "$left_out" ] || GIT_DIR=$dir GIT_WORK_TREE=$top git -C "$top" rm -q --cached -- "$left_out"
  if [ -n "$changed" ]; then
    blob=$(printf 'other content\n' | GIT_DIR=$dir git hash-object -w --stdin)
    GIT_DIR=$dir GIT_WORK_TREE=$top git -C "$top" update-index --cacheinfo "100644,$blob,$changed"
  fi
  GIT_DIR=$dir GIT_WORK_TREE=$top git -c user.name=check-signing -c user.email=check-signing@localhost \
    -c commit.gpgsign=false commit -q --no-verify -m "this tree, as it is"
  GIT_DIR=$dir git rev-parse HEAD
}
snapshot_commit=$(commit_tree "$snapshot")

# Most desktops run under a UTF-8 locale, whose collation orders names
# otherwise than bytes do; the machines carry only the C locales, so
# en_US.UTF-8 is built here.
mkdir -p "$work/locales"
localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8" 2>/dev/null || [ -e "$work/locales/en_US.UTF-8/LC_COLLATE" ]
[ -e "$work/locales/en_US.UTF-8/LC_COLLATE" ] || { echo "FAILED: localedef made no en_US.UTF-8"; exit 1; }
verify_in() {  # GIT_DIR ARGS...: verify-release.sh, of this tree as committed in GIT_DIR
  env GIT_DIR="$1" GIT_WORK_TREE="$top" LOCPATH="$work/locales" LC_ALL=en_US.UTF-8 \
    "$top/scripts/verify-release.sh" "${@:2}"
}
verify=(verify_in "$snapshot" --cache "$cache")
# The same as a command, for env and other users; without a cache.
verify_command=(env GIT_DIR="$snapshot" GIT_WORK_TREE="$top" LOCPATH="$work/locales" LC_ALL=en_US.UTF-8
                "$top/scripts/verify-release.sh")
verify_in_c=(env GIT_DIR="$snapshot" GIT_WORK_TREE="$top" LC_ALL=C "$top/scripts/verify-release.sh" --cache "$cache")

echo "== stages that run a GoogleTest filter fail when fewer tests ran than they name"
# A stand-in for Wine's loader and a GoogleTest program: it has the tests
# of $STAND_IN_TESTS (Suite.Test, blank-separated), lists and "runs" those
# a filter selects, as GoogleTest prints them, but reports $STAND_IN_LOST
# of them fewer as run.  The two-stage scripts get the list files they read.
mkdir stand-in
cat > stand-in/loader <<'STAND_IN'
#!/bin/bash
shift
list=0 filter='*'
for arg in "$@"; do
  case $arg in
    --gtest_list_tests) list=1 ;;
    --gtest_filter=*) filter=${arg#--gtest_filter=} ;;
  esac
done
IFS=: read -r -a patterns <<< "${filter%%-*}"
selected=()
for name in $STAND_IN_TESTS; do
  for pattern in "${patterns[@]}"; do
    if [[ $name == $pattern ]]; then selected+=("$name"); break; fi
  done
done
if [ $list = 1 ]; then
  suite=
  for name in "${selected[@]}"; do
    [ "${name%.*}." = "$suite" ] || { suite=${name%.*}.; printf '%s\r\n' "$suite"; }
    printf '  %s\r\n' "${name##*.}"
  done
  exit 0
fi
mkdir -p "$WINEPREFIX/drive_c/e2e"
: > "$WINEPREFIX/drive_c/e2e/lock.txt"
: > "$WINEPREFIX/drive_c/e2e/linux.txt"
ran=$(( ${#selected[@]} - ${STAND_IN_LOST:-0} ))
[ $ran -ge 0 ] || ran=0
printf '[==========] %s tests from 1 test suite ran. (1 ms total)\r\n[  PASSED  ] %s tests.\r\n' $ran $ran
STAND_IN
chmod +x stand-in/loader
# stage NAME SCRIPT EXPECTED_EXIT TESTS LOST
stage() {
  run "$1" "$3" env WINELOADER="$work/stand-in/loader" WINEPREFIX="$work/stand-in/prefix" \
    STAND_IN_TESTS="$4" STAND_IN_LOST="$5" "$top/tests/e2e/$2" "$work/stand-in/program.exe"
}
code_page_tests="CodePage932/Paths.A CodePage932/Paths.B CodePage1251/Paths.A ThreadCodePage932/Paths.A"
stage code-pages-all code-pages.sh 0 "$code_page_tests" 0
stage code-pages-none-in-a-code-page code-pages.sh 1 "CodePage932/Paths.A CodePage1251/Paths.A" 0
has_line code-pages-none-in-a-code-page "code-pages.sh: no test matches ThreadCodePage932/*"
stage code-pages-fewer-ran code-pages.sh 1 "$code_page_tests" 1
has_line code-pages-fewer-ran "code-pages.sh: fewer tests ran than CodePage932/* names: 1 of 2"
stage data-safety-all data-safety.sh 0 "DocumentFolderTest.A DocumentFolderTest.B" 0
stage data-safety-none data-safety.sh 1 "OtherTest.A" 0
has_line data-safety-none "data-safety.sh: no test matches DocumentFolderTest.*"
stage data-safety-fewer-ran data-safety.sh 1 "DocumentFolderTest.A" 1
has_line data-safety-fewer-ran "data-safety.sh: fewer tests ran than DocumentFolderTest.A names: 0 of 1"
stage locked-attributes-all locked-attributes.sh 0 "LockedTest.A LockedTest.B" 0
stage locked-attributes-none locked-attributes.sh 1 "" 0
has_line locked-attributes-none "locked-attributes.sh: no test matches *"
stage locked-attributes-fewer-ran locked-attributes.sh 1 "LockedTest.A" 1
has_line locked-attributes-fewer-ran "locked-attributes.sh: fewer tests ran than LockedTest.A names: 0 of 1"

echo "== keys, token, time-stamp authority and the CA's revocation list"
# The CA's web server, which publishes its revocation list: it runs first,
# as the certificate that names the list's address is made with the keys.
# Each server stops by itself after half an hour, should this script die
# first.
mkdir crl-served
python3 "$here/tsa-server.py" crl-port /nonexistent 1800 "$work/crl-served" &
crl_pid=$!
for _ in $(seq 100); do [ -s crl-port ] && break; sleep 0.1; done
[ -s crl-port ] || { echo "FAILED: the CA's web server did not start"; exit 1; }
crl_url=http://127.0.0.1:$(cat crl-port)/ca.crl
"$here/make-keys.sh" keys "$crl_url"
k=$work/keys
cp "$k/ca.crl" crl-served/
python3 "$here/tsa-server.py" tsa-port "$k/tsa.cnf" 1800 &
tsa_pid=$!
for _ in $(seq 100); do [ -s tsa-port ] && break; sleep 0.1; done
[ -s tsa-port ] || { echo "FAILED: the time-stamp authority did not start"; exit 1; }
tsa=http://127.0.0.1:$(cat tsa-port)/
# Nothing listens on the discard port: a time-stamp server that is down.
down=http://127.0.0.1:9/
down2=http://127.0.0.1:10/

mkdir tokens
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$work" > softhsm2.conf
export SOFTHSM2_CONF=$work/softhsm2.conf
softhsm=/usr/lib/softhsm/libsofthsm2.so
softhsm2-util --init-token --free --label kh-signing --pin "$(cat "$k/pin")" --so-pin 13579 >/dev/null
softhsm2-util --import "$k/publisher.p8" --token kh-signing --label publisher --id 4b48 \
  --pin "$(cat "$k/pin")" >/dev/null
openssl x509 -in "$k/publisher.pem" -outform DER -out publisher.der
pkcs11-tool --module "$softhsm" --token-label kh-signing --login --pin "$(cat "$k/pin")" \
  --write-object publisher.der --type cert --id 4b48 --label publisher >/dev/null 2>&1
token_key='pkcs11:token=kh-signing;object=publisher;type=private'
token_cert='pkcs11:token=kh-signing;object=publisher;type=cert'

publisher="CN = Kindharbour Test Publisher, O = Throwaway"
proven() {  # NAME STAMP: verify-release's lines for a package that holds
  has_line "$1" "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, $2"
  has_line "$1" "PASS  KindHarb.exe: this source's build, signed by $publisher, $2"
  has_line "$1" "PASS  Kindharbour.bmp"
  has_line "$1" "PASS  SHA256SUMS"
}

echo "== the unsigned package, before any signing"
run unsigned-before 0 "${package[@]}" "$work/unsigned-before"
# Its programs, for the packages signed by hand below; and at once, while
# the short-lived authority's certificate is valid, both signed with its
# time stamp (osslsigncode stamps them itself, with the authority's key).
mkdir unsigned-files short-lived-programs
unzip -q -d unsigned-files unsigned-before/KindharbourAddon-1.0.zip
"$here/make-keys.sh" "$k" --short-lived-tsa
for program in KindharbourAddon.exe KindHarb.exe; do
  osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -h sha256 -n "$program" \
    -i https://donate.kindharbour.org/ -TSA-certs "$k/short-tsa-chain.pem" -TSA-key "$k/short-tsa.key" \
    -in "unsigned-files/$program" -out "short-lived-programs/$program" >/dev/null
done
if openssl x509 -in "$k/short-tsa.pem" -noout -checkend 0 >/dev/null; then
  pass "the short-lived authority stamped while its certificate was valid"
else
  fail "the short-lived authority's certificate had expired before it stamped (a slow start): its row proves nothing"
fi

echo "== signing with a PKCS#12 file; the first time-stamp server is down"
run pkcs12 0 "${package[@]}" --pkcs12 "$k/publisher.p12" --password-file "$k/password" \
  --timestamp "$down" --timestamp "$tsa" --ca "$k/ca.pem" "$work/signed"
lacks pkcs12 "throwaway password"
lacks pkcs12 "signed without a time stamp"
# An ordinary user's settings, in a fresh clone: flags for their own
# builds (-march=native alone changes the programs), a CDPATH with a
# scripts folder in it, a TMPDIR whose name holds a blank (CMake quotes
# the flags that name it) and, where this runs as root, that is mounted
# noexec (a common hardening of /tmp).  The first verification, so it
# builds (and fills the cache the later ones take the build from: nothing
# of the TMPDIR may stay in it).
git clone -q "$snapshot" "$work/clone"
mkdir -p cd-target/scripts
odd_tmp="$work/temporary files"
mkdir "$odd_tmp"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: a TMPDIR on a noexec mount (mounting needs root); the TMPDIR with a blank is checked"
elif ! mount -t tmpfs -o noexec,nosuid,nodev,size=1g,mode=1777 kh-noexec "$odd_tmp"; then
  echo "skipped: a TMPDIR on a noexec mount (root, but mount refused a tmpfs here); the TMPDIR with a blank is checked"
else
  noexec_mount=$odd_tmp
  printf '#!/bin/sh\n' > "$odd_tmp/probe" && chmod +x "$odd_tmp/probe"
  if "$odd_tmp/probe" 2>/dev/null; then fail "the noexec mount lets programs run"; else pass "the TMPDIR is mounted noexec"; fi
  rm -f "$odd_tmp/probe"
fi
run ordinary-settings 0 env -C "$work/clone" -u GIT_DIR -u GIT_WORK_TREE \
  CXXFLAGS="-O2 -march=native" CFLAGS="-O2 -march=native" LDFLAGS=-s TMPDIR="$odd_tmp" \
  CDPATH="$work/cd-target:." scripts/verify-release.sh "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" \
  --require-timestamp --cache "$cache"
has_line ordinary-settings "Building the programs from this checkout ($snapshot_commit)..."
proven ordinary-settings time-stamped
has_line ordinary-settings "PASS  BUILDINFO"
has_line ordinary-settings "The package is this source's build ($snapshot_commit), signed; every check holds."
if [ -n "$noexec_mount" ]; then
  umount "$noexec_mount"
  noexec_mount=
fi
run pkcs12-proven 0 "${verify[@]}" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
has_line pkcs12-proven "This checkout's build ($snapshot_commit), from this script's cache (--no-cache builds it again)..."
proven pkcs12-proven time-stamped
has_line pkcs12-proven "The package is this source's build ($snapshot_commit), signed; every check holds."
run pkcs12-proven-in-c 0 "${verify_in_c[@]}" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven pkcs12-proven-in-c time-stamped
mkdir signed/files
unzip -q -d signed/files signed/KindharbourAddon-1.0.zip
# The toolchain note names every part of the toolchain that goes into the
# programs: the MinGW-w64 runtime and make too.
cp signed/files/BUILDINFO out/buildinfo
has_match buildinfo "make: GNU Make [0-9.]+ \(Debian package make [^)]+\)"
has_match buildinfo "MinGW-w64 runtime: [0-9]+\.[0-9]+\.[0-9]+ \(Debian package mingw-w64-i686-dev [^)]+\)"
run pkcs12-launcher-signature 0 osslsigncode verify -CAfile "$k/ca.pem" -TSA-CAfile "$k/ca.pem" \
  -in signed/files/KindHarb.exe
for line in "Message digest algorithm  : SHA256" "	Text description: Kindharbour donation launcher" \
            "	URL description: https://donate.kindharbour.org/" "Timestamp Server Signature verification: ok" \
            "Signature verification: ok"; do
  has_line pkcs12-launcher-signature "$line"
done
run pkcs12-installer-signature 0 osslsigncode verify -CAfile "$k/ca.pem" -TSA-CAfile "$k/ca.pem" \
  -in signed/files/KindharbourAddon.exe
has_line pkcs12-installer-signature "	Text description: Vantorelle Kindharbour Addon Install"

echo "== signing with a key on a software token (SoftHSM2, PKCS#11), the certificate on the token"
run token 0 "${package[@]}" --pkcs11-module "$softhsm" --pkcs11-key "$token_key" --pkcs11-cert "$token_cert" \
  --password-file "$k/pin" --timestamp "$tsa" --ca "$k/ca.pem" "$work/token"
run token-proven 0 "${verify[@]}" "$work/token/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven token-proven time-stamped

echo "== signing through a digest-signing service"
run extract 0 "${package[@]}" --extract-data "$work/to-sign"
# The service's part: it signs what it was sent, here with the PKCS#12 key.
for program in KindharbourAddon.exe KindHarb.exe; do
  osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -h sha256 \
    -n "$program, signed elsewhere" -i https://donate.kindharbour.org/ -pem \
    -in "to-sign/$program.data.pem" -out "to-sign/$program.sig.pem" >/dev/null
done
run attached 0 "${package[@]}" --attach-signatures "$work/to-sign" --timestamp "$tsa" --ca "$k/ca.pem" \
  "$work/attached"
run attached-proven 0 "${verify[@]}" "$work/attached/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven attached-proven time-stamped
mkdir attached/files
unzip -q -d attached/files attached/KindharbourAddon-1.0.zip
run attached-launcher-signature 0 osslsigncode verify -CAfile "$k/ca.pem" -TSA-CAfile "$k/ca.pem" \
  -in attached/files/KindHarb.exe
has_line attached-launcher-signature "	Text description: KindHarb.exe, signed elsewhere"
has_line attached-launcher-signature "Timestamp Server Signature verification: ok"
# The signatures swapped: each is the other program's.
mkdir swapped
cp to-sign/KindHarb.exe.sig.pem swapped/KindharbourAddon.exe.sig.pem
cp to-sign/KindharbourAddon.exe.sig.pem swapped/KindHarb.exe.sig.pem
mkdir attached-swapped
echo stale > attached-swapped/KindharbourAddon-1.0.zip
run attached-swapped 1 "${package[@]}" --attach-signatures "$work/swapped" --ca "$k/ca.pem" "$work/attached-swapped"
has_line attached-swapped "package.sh: the signature $work/swapped/KindharbourAddon.exe.sig.pem is not one of KindharbourAddon.exe, or does not verify:"
no_package attached-swapped

echo "== refused keys and time-stamp servers: a clear reason, and no package left"
refused() {  # NAME REASON PACKAGE_OPTIONS...: an older package at the path is gone too
  local name=$1 reason=$2
  shift 2
  mkdir -p "$name"
  echo "an older package" > "$name/KindharbourAddon-1.0.zip"
  run "$name" 1 "${package[@]}" "$@" "$work/$name"
  has_line "$name" "$reason"
  lacks "$name" "throwaway password"
  no_package "$name"
}
refused not-for-code \
  "package.sh: refused: the certificate of CN = Kindharbour Test Web Server, O = Throwaway is not for code signing (extended key usage: TLS Web Server Authentication)" \
  --pkcs12 "$k/not-for-code.p12" --password-file "$k/password" --timestamp "$tsa"
refused expired \
  "package.sh: refused: the certificate of CN = Kindharbour Expired Publisher, O = Throwaway expired on Jan  1 00:00:00 2021 GMT" \
  --pkcs12 "$k/expired.p12" --password-file "$k/password"
printf 'not the password\n' > not-the-password
refused wrong-password \
  "package.sh: the password in $work/not-the-password does not open $k/publisher.p12 (or it is no PKCS#12 file)" \
  --pkcs12 "$k/publisher.p12" --password-file "$work/not-the-password"
# A PKCS#12 file as older Windows exports it (RC2-40): OpenSSL 3 opens it
# only with its legacy provider; it signs, and a wrong password is still
# refused as one.
run legacy-pkcs12 0 "${package[@]}" --pkcs12 "$k/publisher-legacy.p12" --password-file "$k/password" \
  --timestamp "$tsa" --ca "$k/ca.pem" "$work/legacy-pkcs12"
run legacy-pkcs12-proven 0 "${verify[@]}" "$work/legacy-pkcs12/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven legacy-pkcs12-proven time-stamped
refused legacy-wrong-password \
  "package.sh: the password in $work/not-the-password does not open $k/publisher-legacy.p12 (or it is no PKCS#12 file)" \
  --pkcs12 "$k/publisher-legacy.p12" --password-file "$work/not-the-password"
refused no-time-stamp-server \
  "package.sh: cannot sign KindharbourAddon.exe: no time-stamp server gave a time stamp (tried $down $down2):" \
  --pkcs12 "$k/publisher.p12" --password-file "$k/password" --timestamp "$down" --timestamp "$down2"
refused token-other-ca \
  "package.sh: the signature of KindharbourAddon.exe does not verify against $k/other-ca.pem:" \
  --pkcs11-module "$softhsm" --pkcs11-key "$token_key" --pkcs11-cert "$k/publisher.pem" \
  --password-file "$k/pin" --ca "$k/other-ca.pem"

# Options that do not make a way of signing stop it before it builds.
usage_error() {  # NAME MESSAGE OPTIONS...
  local name=$1 message=$2
  shift 2
  run "$name" 1 "${package[@]}" "$@" "$work/$name"
  has_line "$name" "$message"
  no_package "$name"
}
usage_error pkcs12-without-password "package.sh: --pkcs12 needs --password-file" --pkcs12 "$k/publisher.p12"
usage_error two-keys "package.sh: choose one of --pkcs12, --pkcs11-module, --extract-data and --attach-signatures" \
  --pkcs12 "$k/publisher.p12" --password-file "$k/password" --pkcs11-module "$softhsm" --pkcs11-key "$token_key"
usage_error time-stamp-without-key \
  "package.sh: --password-file, --ca and --timestamp need a key: --pkcs12 or --pkcs11-module" --timestamp "$tsa"
usage_error unknown-option "package.sh: unknown option --sign" --sign "$k/publisher.p12"
printf '000000\n' > not-the-pin
refused token-wrong-pin "package.sh: cannot sign KindharbourAddon.exe:" \
  --pkcs11-module "$softhsm" --pkcs11-key "$token_key" --pkcs11-cert "$token_cert" --password-file "$work/not-the-pin"
has_line token-wrong-pin "    PKCS#11 module: PIN incorrect"

echo "== verify-release.sh rejects what is not this source's build, signed"
# tampered NAME: a copy of the signed package's files to change, packed
# again by repack NAME.
tampered() { rm -rf "$1"; mkdir -p "$1/files"; cp signed/files/* "$1/files/"; }
repack() {
  (cd "$1/files" && sha256sum KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO > SHA256SUMS.new)
  [ "${2:-}" = keep-sums ] || mv "$1/files/SHA256SUMS.new" "$1/files/SHA256SUMS"
  rm -f "$1/files/SHA256SUMS.new"
  pack_package "$1/files" "$work/$1/KindharbourAddon-1.0.zip" KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO SHA256SUMS
}

# One byte of the launcher's code changed after signing.
tampered one-byte
printf '\xcc' | dd of=one-byte/files/KindHarb.exe bs=1 seek=4096 conv=notrunc status=none
repack one-byte keep-sums
run one-byte 1 "${verify[@]}" "$work/one-byte/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
# (The PE checksum that remove-signature writes differs too.)
has_match one-byte "FAIL  KindHarb\.exe: without its signature it differs from this source's build \(at bytes ([0-9]+, )*4097\); the signature does not verify against ca\.pem: .*MISMATCH.*; its SHA-256 sum is not the one in SHA256SUMS"
has_line one-byte "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, time-stamped"

# A launcher built from other source (another donation host), signed by
# the same key with a time stamp: the signature holds, the bytes do not.
mkdir other-source
(cd "$top" && GIT_DIR="$snapshot" git ls-files -z | xargs -0 cp --parents -t "$work/other-source")
sed -i 's/donate\.kindharbour\.org/donate.kindharbour.example/' other-source/launcher/DonationAddress.cpp
cmake -S other-source -B other-source/build -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$work/other-source/cmake/mingw-i686-release.cmake" >/dev/null
cmake --build other-source/build --target KindHarb -j"$(nproc)" >/dev/null
tampered other-built
rm other-built/files/KindHarb.exe
osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -h sha256 \
  -n "Kindharbour donation launcher" -i https://donate.kindharbour.org/ -ts "$tsa" \
  -in other-source/build/launcher/KindHarb.exe -out other-built/files/KindHarb.exe >/dev/null
repack other-built
run other-built 1 "${verify[@]}" "$work/other-built/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
has_match other-built "FAIL  KindHarb\.exe: without its signature it differs from this source's build \(at bytes [0-9, ]+( and [0-9]+ more)?\)"
has_line other-built "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, time-stamped"
has_line other-built "PASS  SHA256SUMS"

# A launcher twice in the zip, the second one built from other source:
# unzip would stop and ask which to keep.
tampered duplicate-entry
repack duplicate-entry
python3 -c 'import sys, warnings, zipfile
warnings.simplefilter("ignore")  # "Duplicate name": what this zip is made for
with zipfile.ZipFile(sys.argv[1], "a") as z: z.write(sys.argv[2], "KindHarb.exe")' \
  duplicate-entry/KindharbourAddon-1.0.zip other-built/files/KindHarb.exe
run duplicate-entry 1 "${verify[@]}" "$work/duplicate-entry/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line duplicate-entry "FAIL  KindHarb.exe: in the package 2 times"
has_line duplicate-entry "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, time-stamped"

# The picture as a symbolic link to the picture verify-release.sh builds
# itself: the same bytes, and the sum SHA256SUMS lists.
tampered symbolic-link
ln -sf ../rebuilt/files/Kindharbour.bmp symbolic-link/files/Kindharbour.bmp
(cd symbolic-link/files &&
 zip -q -X -y "$work/symbolic-link/KindharbourAddon-1.0.zip" KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO SHA256SUMS)
run symbolic-link 1 "${verify[@]}" "$work/symbolic-link/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line symbolic-link "FAIL  Kindharbour.bmp: not a plain file in the package, but a symbolic link"
has_line symbolic-link "PASS  SHA256SUMS"

# Both programs signed again by the publisher, with a self-made
# certificate added to the signature's certificates, as anyone can.
resigned() {  # NAME ADDED_CERT [osslsigncode sign OPTIONS...]
  local name=$1 added=$2 program
  shift 2
  tampered "$name"
  for program in KindharbourAddon.exe KindHarb.exe; do
    rm "$name/files/$program"
    osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -ac "$added" -h sha256 \
      -n "$program" -i https://donate.kindharbour.org/ "$@" \
      -in "unsigned-files/$program" -out "$name/files/$program" >/dev/null
  done
  repack "$name"
}
# certificates_of NAME: the subjects of the launcher's signature's
# certificates, in their order.
certificates_of() {
  osslsigncode extract-signature -pem -in "$1/files/KindHarb.exe" -out "$1/signature.pem" >/dev/null
  openssl pkcs7 -in "$1/signature.pem" -print_certs -noout | sed -n 's/^subject=//p'
}

# A forged publisher: the publisher's serial number, another name, first
# in the list.  It is no certificate of the signer's path: it fails, and
# the verdict never names it as the signer.
resigned forged-signer "$k/forged.pem" -ts "$tsa"
if [ "$(certificates_of forged-signer | sed -n 1p)" = "CN = Forged Publisher, O = Throwaway" ]; then
  pass "the forged certificate comes first in the signature's certificates"
else
  fail "the forged certificate is not first in the signature's certificates:"
  certificates_of forged-signer | sed 's/^/    /'
fi
run forged-signer 1 "${verify[@]}" "$work/forged-signer/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
for program in KindharbourAddon KindHarb; do
  has_line forged-signer "FAIL  $program.exe: its signature carries what proves nothing: a certificate off its signer's path: CN = Forged Publisher, O = Throwaway ($(openssl x509 -in "$k/forged.pem" -outform DER | wc -c) bytes)"
done
lacks forged-signer "signed by CN = Forged Publisher"

# No time stamp, but a certificate that carries the time stamps' object
# identifiers in extensions.
resigned stamp-identifiers "$k/stamp-identifiers.pem"
certificates_of stamp-identifiers > /dev/null
if openssl pkcs7 -in stamp-identifiers/signature.pem -print -noout | grep -q -F '(1.3.6.1.4.1.311.3.3.1)'; then
  pass "the signature's printed form holds the time stamp's object identifier"
else
  fail "the signature's printed form lacks the time stamp's object identifier"
fi
run stamp-identifiers 1 "${verify[@]}" "$work/stamp-identifiers/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
for program in KindharbourAddon KindHarb; do
  has_line stamp-identifiers "FAIL  $program.exe: its signature carries what proves nothing: a certificate off its signer's path: CN = Not A Time Stamp ($(openssl x509 -in "$k/stamp-identifiers.pem" -outform DER | wc -c) bytes); its signature has no time stamp"
done

# A checkout that is not its commit: a file the commit lacks (untracked),
# and one the commit holds with other content (modified).  Either would be
# built in, under the commit's name.
untracked_commit=$(commit_tree "$work/untracked.git" README.md)
run untracked-file 1 verify_in "$work/untracked.git" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line untracked-file "verify-release.sh: this checkout is not commit $untracked_commit as it was committed, so its build would not be that commit's:"
has_line untracked-file "  ?? README.md"
lacks untracked-file "PASS"
modified_commit=$(commit_tree "$work/modified.git" "" README.md)
run modified-file 1 verify_in "$work/modified.git" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line modified-file "verify-release.sh: this checkout is not commit $modified_commit as it was committed, so its build would not be that commit's:"
has_line modified-file "   M README.md"
lacks modified-file "PASS"

# A DLL planted beside the programs, which Windows might load from there.
tampered planted-dll
repack planted-dll
printf 'MZ' > planted-dll/files/version.dll
(cd planted-dll/files && zip -q "$work/planted-dll/KindharbourAddon-1.0.zip" version.dll)
run planted-dll 1 "${verify[@]}" "$work/planted-dll/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line planted-dll "FAIL  version.dll: not part of a release package"
has_line planted-dll "PASS  KindHarb.exe: this source's build, signed by $publisher, time-stamped"

# The right package, checked against a CA that signed none of it.
run wrong-ca 1 "${verify[@]}" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/other-ca.pem"
has_match wrong-ca "FAIL  KindharbourAddon\.exe: the signature does not verify against other-ca\.pem: .+"
has_match wrong-ca "FAIL  KindHarb\.exe: the signature does not verify against other-ca\.pem: .+"

# Signed without a time stamp: proven as it is, refused where one is asked for.
run no-stamp 0 "${package[@]}" --pkcs12 "$k/publisher.p12" --password-file "$k/password" "$work/no-stamp"
not_after=$(openssl x509 -in "$k/publisher.pem" -noout -enddate | sed 's/^notAfter=//')
has_line no-stamp "package.sh: signed without a time stamp: the signatures expire with the certificate, on $not_after"
run no-stamp-required 1 "${verify[@]}" "$work/no-stamp/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
has_line no-stamp-required "FAIL  KindharbourAddon.exe: its signature has no time stamp"
has_line no-stamp-required "FAIL  KindHarb.exe: its signature has no time stamp"
run no-stamp-accepted 0 "${verify[@]}" "$work/no-stamp/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
proven no-stamp-accepted "no time stamp, valid until $not_after"

echo "== forgeries that verify-release.sh must refuse, and ordinary settings it must accept"
# forged NAME BASE: a copy of the files of package BASE (signed, no-stamp)
# to change, packed again by repack NAME.
forged() { rm -rf "$1"; mkdir -p "$1/files"; cp "$2/files/"* "$1/files/"; }
mkdir -p no-stamp/files
unzip -q -o -d no-stamp/files no-stamp/KindharbourAddon-1.0.zip
launcher_signed_as() {  # OUT OSSLSIGNCODE_SIGN_OPTIONS...: the unsigned launcher, signed
  local out=$1
  shift
  osslsigncode sign "$@" -h sha256 -n "Kindharbour donation launcher" -i https://donate.kindharbour.org/ \
    -in unsigned-files/KindHarb.exe -out "$out" >/dev/null
}
self_made=(-certs "$k/self-made-publisher.pem" -key "$k/self-made-publisher.key")

# A self-made certificate named like the publisher makes the main
# signature; the genuine one rides inside it, nested.
forged nested-genuine signed
osslsigncode extract-signature -in signed/files/KindHarb.exe -out nested-genuine/genuine.der >/dev/null
launcher_signed_as nested-genuine/self-made.exe "${self_made[@]}"
rm nested-genuine/files/KindHarb.exe
osslsigncode attach-signature -nest -sigin nested-genuine/genuine.der -CAfile "$k/ca.pem" \
  -in nested-genuine/self-made.exe -out nested-genuine/files/KindHarb.exe >/dev/null
repack nested-genuine
# A genuine signature without a time stamp, and nested in it a self-made
# one whose description holds the lines osslsigncode prints for a main
# signature with a verified time stamp.
forged nested-description no-stamp
rm nested-description/files/KindHarb.exe
osslsigncode sign -nest "${self_made[@]}" -h sha256 \
  -n $'Kindharbour donation launcher\nSignature Index: 0  (Primary Signature)\nTimestamp Server Signature verification: ok' \
  -in no-stamp/files/KindHarb.exe -out nested-description/files/KindHarb.exe >/dev/null
repack nested-description
# Another holder of a code-signing certificate from the same CA signs, and
# adds a certificate named like the publisher with the holder's serial
# number, issued by a CA whose name differs in the case of one letter;
# the SignerInfo's issuer, which the signature does not cover, is changed
# to match that one.
forged folded-issuer no-stamp
launcher_signed_as folded-issuer/holder.exe -pkcs12 "$k/other-holder.p12" -readpass "$k/password" \
  -ac "$k/posing-publisher.pem"
osslsigncode extract-signature -in folded-issuer/holder.exe -out folded-issuer/holder.der >/dev/null
python3 "$here/forge.py" fold-issuer folded-issuer/holder.der folded-issuer/folded.der
rm folded-issuer/files/KindHarb.exe
osslsigncode attach-signature -sigin folded-issuer/folded.der -CAfile "$k/ca.pem" \
  -in unsigned-files/KindHarb.exe -out folded-issuer/files/KindHarb.exe >/dev/null
repack folded-issuer
# 4 KiB of chosen bytes after the signature, inside the certificate table.
forged wide-table signed
python3 "$here/forge.py" widen-table signed/files/KindHarb.exe wide-table/files/KindHarb.exe
repack wide-table
# Another zip before the genuine one, its offsets mended (zip -A): a
# streaming reader takes the other zip's launcher.
mkdir -p prepended/other
cp other-built/files/KindHarb.exe prepended/other/
(cd prepended/other && zip -q -X ../other.zip KindHarb.exe)
cat prepended/other.zip signed/KindharbourAddon-1.0.zip > prepended/KindharbourAddon-1.0.zip
zip -q -A prepended/KindharbourAddon-1.0.zip
# The genuine zip with a comment.
mkdir -p zip-comment
cp signed/KindharbourAddon-1.0.zip zip-comment/
echo "Checked and approved by the publisher." | zip -q -z zip-comment/KindharbourAddon-1.0.zip

# An unauthenticated blob (osslsigncode's own option), 1 KiB of chosen
# text under an attribute type of the forger's, and a self-made
# certificate carrying 4 KiB, each added to the genuine launcher's
# signature: no key needed.
forged unauthenticated-blob signed
rm unauthenticated-blob/files/KindHarb.exe
osslsigncode add -addUnauthenticatedBlob -in signed/files/KindHarb.exe -out unauthenticated-blob/files/KindHarb.exe >/dev/null
repack unauthenticated-blob
forged chosen-attribute signed
python3 "$here/forge.py" add-attribute signed/files/KindHarb.exe chosen-attribute/files/KindHarb.exe 1.3.6.1.4.1.99999.9 \
  "$(printf 'Chosen text, signed by nobody. %.0s' $(seq 40) | cut -c1-1024)"
repack chosen-attribute
forged carried-certificate signed
python3 "$here/forge.py" add-certificate signed/files/KindHarb.exe carried-certificate/files/KindHarb.exe "$k/chosen-bytes.pem"
repack carried-certificate
# The launcher signed and stamped by the genuine keys, the stamp dated an
# hour before the authority's certificate begins (osslsigncode stamps
# with the authority's key, at the time it is given).
forged stamped-too-early signed
rm stamped-too-early/files/KindHarb.exe
cat "$k/tsa.pem" "$k/ca.pem" > stamped-too-early/tsa-chain.pem
launcher_signed_as stamped-too-early/files/KindHarb.exe -pkcs12 "$k/publisher.p12" -readpass "$k/password" \
  -TSA-certs stamped-too-early/tsa-chain.pem -TSA-key "$k/tsa.key" \
  -TSA-time $(( $(date -u -d "$(openssl x509 -in "$k/tsa.pem" -noout -startdate | sed 's/^notBefore=//')" +%s) - 3600 ))
repack stamped-too-early

# The toolchain note of another compiler release.
forged other-toolchain signed
sed -i '/^i686-w64-mingw32-g++-win32: /s/(GCC) [^ ]*/(GCC) 13-win32/' other-toolchain/files/BUILDINFO
repack other-toolchain

holder=$(openssl x509 -in "$k/other-holder.pem" -noout -subject -nameopt oneline | sed 's/^subject=//')
holder_until=$(openssl x509 -in "$k/other-holder.pem" -noout -enddate | sed 's/^notAfter=//')
forgeries() {  # SUFFIX: the forged packages, each refused for what it is
  local s=$1
  run "nested-genuine$s" 1 "${verify[@]}" "$work/nested-genuine/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
  has_line "nested-genuine$s" "FAIL  KindHarb.exe: its signature carries a nested signature (a second signature inside it), and a release is signed once"
  has_line "nested-genuine$s" "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, time-stamped"
  run "nested-description$s" 1 "${verify[@]}" "$work/nested-description/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  has_line "nested-description$s" "FAIL  KindHarb.exe: its signature carries a nested signature (a second signature inside it), and a release is signed once; its signature has no time stamp"
  lacks "nested-description$s" "time-stamped"
  # The folded issuer is bytes of the forger's choosing, and the certificate
  # posing as the publisher is off the signer's path.
  run "folded-issuer$s" 1 "${verify[@]}" "$work/folded-issuer/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
  has_line "folded-issuer$s" "FAIL  KindHarb.exe: its signature carries what proves nothing: its signer's issuer and serial number in other bytes than its certificate's own; its signature carries what proves nothing: a certificate off its signer's path: CN = Kindharbour Test Publisher, O = Throwaway ($(openssl x509 -in "$k/posing-publisher.pem" -outform DER | wc -c) bytes)"
  lacks "folded-issuer$s" "KindHarb.exe: this source's build, signed by"
  # Chosen bytes in the genuine signature, where its signer's signature
  # does not reach: its unsigned attributes and its certificates.
  run "unauthenticated-blob$s" 1 "${verify[@]}" "$work/unauthenticated-blob/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  has_match "unauthenticated-blob$s" "FAIL  KindHarb\.exe: its signature carries what proves nothing: an unsigned attribute of type 1\.3\.6\.1\.4\.1\.42921\.1\.2\.1 \([0-9]+ bytes, osslsigncode's unauthenticated blob\)"
  has_line "unauthenticated-blob$s" "PASS  KindharbourAddon.exe: this source's build, signed by $publisher, time-stamped"
  run "chosen-attribute$s" 1 "${verify[@]}" "$work/chosen-attribute/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  has_line "chosen-attribute$s" "FAIL  KindHarb.exe: its signature carries what proves nothing: an unsigned attribute of type 1.3.6.1.4.1.99999.9 (1028 bytes)"
  run "carried-certificate$s" 1 "${verify[@]}" "$work/carried-certificate/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  has_line "carried-certificate$s" "FAIL  KindHarb.exe: its signature carries what proves nothing: a certificate off its signer's path: CN = Chosen Bytes, O = Throwaway ($(openssl x509 -in "$k/chosen-bytes.pem" -outform DER | wc -c) bytes)"
  lacks "carried-certificate$s" "PASS  KindHarb.exe"
  # A time stamp of the right authority, but made before its certificate
  # was valid: judged at its own time, it does not verify.
  run "stamped-too-early$s" 1 "${verify[@]}" "$work/stamped-too-early/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  has_line "stamped-too-early$s" "FAIL  KindHarb.exe: its time stamp does not verify"
  run "wide-table$s" 1 "${verify[@]}" "$work/wide-table/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
  has_match "wide-table$s" "FAIL  KindHarb\.exe: it differs from this source's build with its signature put on \(in size, and at bytes [0-9, ]+( and [0-9]+ more)?\)"
  for name in prepended zip-comment; do
    run "$name$s" 1 "${verify[@]}" "$work/$name/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
    has_match "$name$s" "FAIL  KindharbourAddon-1\.0\.zip: the zip is not the package of these files: packed as scripts/package\.sh packs them, they give other bytes \(in size(, and at bytes [0-9, ]+( and [0-9]+ more)?)?\)"
    proven "$name$s" time-stamped
  done
  run "other-toolchain$s" 1 "${verify[@]}" "$work/other-toolchain/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
  has_line "other-toolchain$s" "FAIL  BUILDINFO: built with $(sed -n 's/^i686-w64-mingw32-g++-win32: //p' other-toolchain/files/BUILDINFO), this machine has $(sed -n 's/^i686-w64-mingw32-g++-win32: //p' signed/files/BUILDINFO)"
  # The time stamp checked against a CA that issued no time-stamp authority.
  run "other-tsa-ca$s" 1 "${verify[@]}" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" \
    --tsa-ca "$k/other-ca.pem" --require-timestamp
  has_line "other-tsa-ca$s" "FAIL  KindHarb.exe: its time stamp does not verify"
}
forgeries ""
# The same with every other osslsigncode given (Debian 12's 2.5, say).
for other in "${other_osslsigncode[@]}"; do
  version=$("$other/osslsigncode" --version | sed -n '1s/^osslsigncode \([0-9.]*\).*/\1/p')
  echo "== the same with osslsigncode $version ($other)"
  saved_path=$PATH
  PATH="$other:$PATH"
  run "proven-$version" 0 "${verify[@]}" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  proven "proven-$version" time-stamped
  forgeries "-$version"
  PATH=$saved_path
done

echo "== the signed MSI, given beside the zip: proven, and refused when it is not this source's MSI plus a signature"
# The genuine signed MSI is the one the PKCS#12 signing above made; the
# forged ones are built from the signed programs (scripts/make-msi.sh, as
# package.sh builds it) and signed or given a signature here.
genuine_msi=signed/KindharbourAddon-1.0.msi
mkdir -p msi-forged/files msi-forged/other-files
cp signed/files/KindharbourAddon.exe signed/files/KindHarb.exe signed/files/Kindharbour.bmp \
   "$top/build/i686/msi/KindharbourActions.dll" msi-forged/files/
"$top/scripts/make-msi.sh" msi-forged/files msi-forged/unsigned.msi
# One byte changed after signing, half-way into the file (the cabinet of
# the programs).
cp "$genuine_msi" msi-forged/one-byte.msi
changed_at=$(( $(stat -c %s msi-forged/one-byte.msi) / 2 ))
printf '\xcc' | dd of=msi-forged/one-byte.msi bs=1 seek="$changed_at" conv=notrunc status=none
# Built with the launcher from other source (signed by the publisher),
# and signed and stamped by the genuine keys: the signature holds, the
# bytes do not.
cp msi-forged/files/* msi-forged/other-files/
cp other-built/files/KindHarb.exe msi-forged/other-files/
"$top/scripts/make-msi.sh" msi-forged/other-files msi-forged/other-unsigned.msi
osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -h sha256 -n "Kindharbour Add-on" \
  -i https://donate.kindharbour.org/ -ts "$tsa" -in msi-forged/other-unsigned.msi -out msi-forged/other-launcher.msi >/dev/null
# The genuine signature with 1 KiB of chosen text under an unsigned
# attribute of the forger's, put on the MSI it belongs to: no key needed.
osslsigncode extract-signature -in "$genuine_msi" -out msi-forged/genuine.der >/dev/null
python3 "$here/forge.py" add-attribute-to-signature msi-forged/genuine.der msi-forged/chosen.der 1.3.6.1.4.1.99999.9 \
  "$(printf 'Chosen text, signed by nobody. %.0s' $(seq 40) | cut -c1-1024)"
{ echo "-----BEGIN PKCS7-----"; base64 -w 64 msi-forged/chosen.der; echo "-----END PKCS7-----"; } > msi-forged/chosen.pem
osslsigncode attach-signature -sigin msi-forged/chosen.pem -CAfile "$k/ca.pem" \
  -in msi-forged/unsigned.msi -out msi-forged/chosen-attribute.msi >/dev/null
# NAME MSI VERDICT (the MSI's line, a regular expression), for each:
msi_rows=(
  msi-genuine "$genuine_msi"
    "PASS  KindharbourAddon-1\.0\.msi: this source's build, signed by $publisher, time-stamped"
  msi-one-byte msi-forged/one-byte.msi
    "FAIL  KindharbourAddon-1\.0\.msi: it differs from this source's build with its signature put on \(at bytes $((changed_at + 1))\); the signature does not verify against ca\.pem: .*MISMATCH.*"
  msi-other-launcher msi-forged/other-launcher.msi
    "FAIL  KindharbourAddon-1\.0\.msi: it differs from this source's build with its signature put on \((in size, and )?at bytes [0-9, ]+( and [0-9]+ more)?\)"
  msi-chosen-attribute msi-forged/chosen-attribute.msi
    "FAIL  KindharbourAddon-1\.0\.msi: its signature carries what proves nothing: an unsigned attribute of type 1\.3\.6\.1\.4\.1\.99999\.9 \(1028 bytes\)"
)
for ((i = 0; i < ${#msi_rows[@]}; i += 3)); do
  name=${msi_rows[i]}
  case ${msi_rows[i + 2]} in PASS*) expected=0 ;; *) expected=1 ;; esac
  run "$name" "$expected" "${verify[@]}" "$work/signed/KindharbourAddon-1.0.zip" "$work/${msi_rows[i + 1]}" \
    --ca "$k/ca.pem" --require-timestamp
  has_match "$name" "${msi_rows[i + 2]}"
  proven "$name" time-stamped
done

echo "== honest packages that verify-release.sh must prove: offline, years later, from any temporary folder"
# A cut with more than a pipe's worth of bytes after it: read whole, it
# cannot die of a closed pipe under pipefail.
python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes(range(256)) * 4096)' one-mebibyte
run cut-bytes 0 bash -c 'set -euo pipefail; source "$1"; for _ in 1 2 3; do cut_bytes "$2" 1000 3000 | sha256sum; done' \
  cut-bytes "$top/scripts/authenticode.sh" one-mebibyte
has_line cut-bytes "$(python3 -c 'import hashlib, sys; print(hashlib.sha256(open(sys.argv[1], "rb").read()[1000:4000]).hexdigest())' one-mebibyte)  -"
# A time stamp whose authority sends its chain: two intermediate CAs,
# RSA-4096, more than 4 KiB after the signature value's bytes.
forged long-chain signed
for program in KindharbourAddon.exe KindHarb.exe; do
  rm "long-chain/files/$program"
  osslsigncode sign -pkcs12 "$k/publisher.p12" -readpass "$k/password" -h sha256 -n "$program" \
    -i https://donate.kindharbour.org/ -TSA-certs "$k/long-tsa-chain.pem" -TSA-key "$k/long-tsa.key" \
    -in "unsigned-files/$program" -out "long-chain/files/$program" >/dev/null
done
repack long-chain
program_signature long-chain/files/KindHarb.exe long-chain/signature.der
after_value=$(( $(stat -c %s long-chain/signature.der) - $(signature_parts long-chain/signature.der | awk '$1 == "signature" { print $2 + $3 }') ))
if [ "$after_value" -gt 4096 ]; then pass "the long chain puts $after_value bytes after the signature value"; else
  fail "the long chain puts only $after_value bytes after the signature value"; fi
run long-chain 0 "${verify[@]}" "$work/long-chain/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven long-chain time-stamped
# Stamped (at the start) by an authority whose certificate has expired
# since: judged at the time it states, the stamp holds.
forged short-lived signed
cp short-lived-programs/* short-lived/files/
repack short-lived
for _ in $(seq 200); do
  openssl x509 -in "$k/short-tsa.pem" -noout -checkend 0 >/dev/null || break
  sleep 1
done
if openssl x509 -in "$k/short-tsa.pem" -noout -checkend 0 >/dev/null; then
  fail "the short-lived authority's certificate has not expired"
else
  pass "the short-lived authority's certificate has expired"
fi
run short-lived 0 "${verify[@]}" "$work/short-lived/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
proven short-lived time-stamped
# A signer whose certificate names the CA's revocation list: fetched while
# the CA's server answers; when it does not, the cause and the option are
# named, and the list given with --crl serves.
forged revocable signed
for program in KindharbourAddon.exe KindHarb.exe; do
  rm "revocable/files/$program"
  osslsigncode sign -pkcs12 "$k/revocable.p12" -readpass "$k/password" -h sha256 -n "$program" \
    -i https://donate.kindharbour.org/ -ts "$tsa" -in "unsigned-files/$program" -out "revocable/files/$program" >/dev/null
done
repack revocable
revocable_publisher="CN = Kindharbour Revocable Publisher, O = Throwaway"
run revocation-served 0 "${verify[@]}" "$work/revocable/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
has_line revocation-served "PASS  KindHarb.exe: this source's build, signed by $revocable_publisher, time-stamped"
stop_server crl_pid
run revocation-offline 1 "${verify[@]}" "$work/revocable/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
for program in KindharbourAddon KindHarb; do
  has_line revocation-offline "FAIL  $program.exe: the revocation list its certificate names could not be fetched from $crl_url (without --crl, verifying fetches it from there): give the CA's revocation list with --crl FILE"
done
run revocation-given 0 "${verify[@]}" "$work/revocable/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp \
  --crl "$k/ca-crl.pem"
has_line revocation-given "PASS  KindHarb.exe: this source's build, signed by $revocable_publisher, time-stamped"
has_line revocation-given "PASS  KindharbourAddon.exe: this source's build, signed by $revocable_publisher, time-stamped"

# A tool that fails in the middle of a check (here dd, for the bytes of a
# signature): a FAIL line and the closing verdict, not a silent stop.
mkdir failing-dd
cat > failing-dd/dd <<'FAILING_DD'
#!/bin/bash
for arg; do case $arg in skip=*) [ "${arg#skip=}" -ge 50000 ] || exit 3 ;; esac; done
exec /bin/dd "$@"
FAILING_DD
chmod +x failing-dd/dd
run failing-tool 1 env PATH="$work/failing-dd:$PATH" "${verify_command[@]}" "$work/signed/KindharbourAddon-1.0.zip" \
  --ca "$k/ca.pem" --cache "$cache"
has_match failing-tool "FAIL  KindharbourAddon\.exe: the check stopped: a command failed with status 3 \(dd .+, at line [0-9]+\)"
has_line failing-tool "The package is NOT proven to be this source's build, signed: see FAIL above."

echo "== a cache no one else can feed"
# Without make, a build from scratch stops at once: these rows show that
# no cached build was taken (one planted by another user would pass the
# forged launcher), without the minutes a build takes.
mkdir no-make
for tool in /usr/bin/*; do
  [ "$tool" = /usr/bin/make ] || ln -s "$tool" no-make/
done
built_from_scratch() {  # NAME
  has_line "$1" "Building the programs from this checkout ($snapshot_commit)..."
  has_line "$1" "package.sh: make is missing: install the package make (apt-get install make)"
  lacks "$1" "PASS  KindHarb.exe"
  lacks "$1" "from this script's cache"
}
# A relative XDG_CACHE_HOME (which the XDG rules say to ignore) makes no
# cache inside the checkout.
run relative-cache-home 1 env -C "$work/clone" -u GIT_DIR -u GIT_WORK_TREE PATH="$work/no-make" \
  XDG_CACHE_HOME=relative-cache scripts/verify-release.sh "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line relative-cache-home "Building the programs from this checkout ($snapshot_commit)..."
if [ -e clone/relative-cache ]; then fail "relative-cache-home made a cache in the checkout"; else
  pass "relative-cache-home made no cache in the checkout"; fi
# The key of a cache entry, which anyone can compute; and a build of the
# launcher from other source, planted under it.
cache_key=$( (cd "$top" && GIT_DIR="$snapshot" GIT_WORK_TREE="$top" git ls-files -z | LC_ALL=C sort -z | xargs -0 sha256sum --; toolchain_versions) |
            sha256sum | cut -c1-64)
mkdir planted-build
cp unsigned-files/* planted-build/
cp other-source/build/launcher/KindHarb.exe planted-build/
(cd planted-build && sha256sum KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO > SHA256SUMS)
pack_package planted-build "$work/planted.zip" KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO SHA256SUMS
if [ "$(id -u)" != 0 ]; then
  echo "skipped: the cache linked by another user, as root, and the cache swapped by another user (they need two local users, which only root can make here)"
else
  attacker=kh-attacker-$$ verifier=kh-verifier-$$
  for user in "$attacker" "$verifier"; do
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    made_users+=("$user")
  done
  as() {  # USER COMMAND...
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"
  }
  # The attacker's folders: a home whose .cache holds the link, and a
  # shared folder of root's that anyone may write to (as /var/tmp).
  mkdir -p attacker-home/.cache attacker-home/swapped-parent shared
  chmod 1777 shared
  chown -R "$attacker:" attacker-home
  chmod 777 attacker-home/swapped-parent
  as "$attacker" bash -c 'mkdir -p "$1/$2" "$3/planted/$2" &&
    cp "$4" "$1/$2/KindharbourAddon-1.0.zip" && sha256sum < "$4" | cut -c1-64 > "$1/$2/SHA256" &&
    cp "$1/$2/"* "$3/planted/$2/" && ln -s "$1" "$3/.cache/kindharbour-verify-release"' \
    planted "$work/shared" "$cache_key" "$work/attacker-home" "$work/planted.zip"
  # Root verifies, with XDG_CACHE_HOME in the attacker's home: the link to
  # the shared folder holds the planted build.
  run cache-linked-as-root 1 env PATH="$work/no-make" XDG_CACHE_HOME="$work/attacker-home/.cache" \
    "${verify_command[@]}" "$work/other-built/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  built_from_scratch cache-linked-as-root
  # The same folder given as the cache: refused, with the reason.
  run cache-given-linked 1 env PATH="$work/no-make" "${verify_command[@]}" "$work/other-built/KindharbourAddon-1.0.zip" \
    --ca "$k/ca.pem" --require-timestamp --cache "$work/attacker-home/.cache/kindharbour-verify-release"
  has_line cache-given-linked "verify-release.sh: the cache folder $work/attacker-home/.cache/kindharbour-verify-release is not used, as others could put builds there ($work/attacker-home belongs to user $attacker): building from scratch."
  built_from_scratch cache-given-linked
  # An ordinary user verifies, with XDG_CACHE_HOME in a folder the
  # attacker owns: the attacker swaps the cache folder made there for a
  # link to the planted build, as soon as it appears.
  mkdir verifier-home
  chown "$verifier:" verifier-home
  as "$attacker" bash -c 'cd "$1" && until [ -e "$2" ]; do
      if [ -d kindharbour-verify-release ] && [ ! -L kindharbour-verify-release ]; then
        mv kindharbour-verify-release "taken.$RANDOM" && ln -s ../planted kindharbour-verify-release
      fi
      sleep 0.002
    done' swapper "$work/attacker-home/swapped-parent" "$work/stop-swapping" &
  swapper_pid=$!
  run cache-swapped 1 as "$verifier" env HOME="$work/verifier-home" XDG_CACHE_HOME="$work/attacker-home/swapped-parent" \
    PATH="$work/no-make" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*' \
    GIT_DIR="$snapshot" GIT_WORK_TREE="$top" "$top/scripts/verify-release.sh" \
    "$work/other-built/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --require-timestamp
  built_from_scratch cache-swapped
  touch stop-swapping
  stop_server swapper_pid
fi

# The clone owned by another user, with a change: git refuses to answer.
echo "a change" >> clone/README.md
chown -R 65534:65534 clone
mkdir home
run other-owner 1 env -C "$work/clone" -u GIT_DIR -u GIT_WORK_TREE HOME="$work/home" GIT_CONFIG_NOSYSTEM=1 \
  scripts/verify-release.sh "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line other-owner "fatal: detected dubious ownership in repository at '$work/clone'"
lacks other-owner "PASS"
rm -rf clone

# A tree that is not a git checkout: verified only as the commit it is
# claimed to be, and named so.
mkdir unpacked
(cd "$top" && GIT_DIR="$snapshot" git ls-files -z | xargs -0 cp --parents -t "$work/unpacked")
run unpacked-unnamed 1 env -C "$work/unpacked" GIT_CEILING_DIRECTORIES="$work" \
  scripts/verify-release.sh "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line unpacked-unnamed "verify-release.sh: $work/unpacked is not a git checkout, so nothing tells which commit it is: name the commit it claims to be with --commit COMMIT"
run unpacked-named 0 env -C "$work/unpacked" GIT_CEILING_DIRECTORIES="$work" \
  scripts/verify-release.sh "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --commit 1234abcd --cache "$cache"
has_line unpacked-named "The package is this source's build (not a git checkout; claimed to be commit 1234abcd), signed; every check holds."
# (The same files as the commit's: the same build, from the cache.)
has_line unpacked-named "This checkout's build (not a git checkout; claimed to be commit 1234abcd), from this script's cache (--no-cache builds it again)..."
rm -rf unpacked

# The cached build damaged: not trusted, but built again; and a build
# tool missing: named with its package, and nothing installed.
# (The resource compiler is the tool left out: make is part of the
# cache's key, so without it the entry would not be found.)
cached=$(find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name '.new.*')
cp "$cached/KindharbourAddon-1.0.zip" cached.zip
printf 'not the build' >> "$cached/KindharbourAddon-1.0.zip"
mkdir no-windres
for tool in /usr/bin/*; do
  [ "$tool" = /usr/bin/i686-w64-mingw32-windres ] || ln -s "$tool" no-windres/
done
run no-windres 1 env PATH="$work/no-windres" GIT_DIR="$snapshot" GIT_WORK_TREE="$top" \
  "$top/scripts/verify-release.sh" "$work/signed/KindharbourAddon-1.0.zip" --ca "$k/ca.pem" --cache "$cache"
has_line no-windres "The cached build of this checkout is incomplete or damaged; building it again."
has_line no-windres "package.sh: i686-w64-mingw32-windres is missing: install the package binutils-mingw-w64-i686 (apt-get install binutils-mingw-w64-i686)"
has_line no-windres "verify-release.sh: the build failed, so nothing can be compared"
lacks no-windres "Installing"
cp cached.zip "$cached/KindharbourAddon-1.0.zip"

# The unsigned package, as the release it would be: not signed at all.
run unsigned-release 1 "${verify[@]}" "$work/unsigned-before/KindharbourAddon-1.0.zip" --ca "$k/ca.pem"
has_line unsigned-release "FAIL  KindHarb.exe: not signed"

echo "== the unsigned package, after all the signing"
run unsigned-after 0 "${package[@]}" "$work/unsigned-after"
if cmp -s unsigned-before/KindharbourAddon-1.0.zip unsigned-after/KindharbourAddon-1.0.zip; then
  pass "the unsigned package is the same bytes before and after signing"
else
  fail "the unsigned package changed after signing"
fi

clean_up
rm -rf keys tokens other-source one-mebibyte
if [ ${#failures[@]} -gt 0 ]; then
  echo "${#failures[@]} signing check(s) FAILED:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "Every signing check passed."
