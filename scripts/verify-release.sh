#!/bin/bash
# Proves a release package against the source it claims to be built from:
# run it on a checkout of the release's commit, without changes (a checkout
# with modified or untracked files is refused, and so is one git cannot
# read).  It builds the package from this checkout (scripts/package.sh,
# unsigned) in a fresh private folder, with the caller's compiler and
# linker flags cleared, and installs nothing.  Then, for each signed file
# of the package: its signature, one signer and no signature nested in it,
# put on this build must give the packaged file byte for byte; every byte
# of the signature must be accounted for (its signed parts, the
# certificates of its signer's path, one RFC 3161 time stamp: nothing
# else); the signature must verify (chain to the CA, code-signing usage,
# the CA's revocation list) and its time stamp, read from the signature's
# own structure, must verify on its own at the time it states.  The zip
# itself must be what packing those files gives.  Given the release's MSI
# as well, once the zip's programs and picture are proven: the MSI that
# scripts/make-msi.sh builds from them (with this build's custom actions),
# with the release MSI's signature put on, must give the release MSI byte
# for byte, and that signature is checked as the programs' are.  It prints
# one verdict line per file and exits 0 only when every check holds.
#   verify-release.sh ZIP [MSI] [--ca FILE] [--tsa-ca FILE] [--crl FILE]
#                         [--require-timestamp] [--commit COMMIT]
#                         [--cache FOLDER] [--no-cache]
#     --ca FILE             the CA the signatures must chain to.  Without it,
#                           the system's trust store, which on Debian and
#                           most Linux systems holds the roots of web sites
#                           (TLS) only, no code-signing or time-stamping
#                           root: a release signed under a public CA fails
#                           unless FILE names that CA's root
#     --tsa-ca FILE         the CA the time stamps must chain to (default:
#                           the --ca file and the system's trust store)
#     --crl FILE            the CA's revocation list (PEM or DER), passed to
#                           osslsigncode.  Without it, osslsigncode fetches
#                           the list from the address the signer's
#                           certificate names, over the network
#     --require-timestamp   a signature without a time stamp that verifies fails
#     --commit COMMIT       for a tree that is not a git checkout (an unpacked
#                           archive): the commit it claims to be; the
#                           verdict names it as claimed, not as proven
#     --cache FOLDER        keep the build in FOLDER, and take it from there
#                           next time; used only when FOLDER and every folder
#                           above it belong to the caller or root and no one
#                           else can write to them (else: a build from
#                           scratch, and a line that says why)
#     --no-cache            build again even with --cache
# Without --cache nothing is kept: each run builds from scratch.  A cache
# entry is keyed by the source files' SHA-256 sums (a clean checkout's are
# its commit's) and the toolchain's versions, holds only what this script
# built from those files (the zip and the MSI's custom-action DLL) with
# their SHA-256 sums, and an entry whose sums do not match is built again.
set -euo pipefail
# Functions and command substitutions stop at a failed command as the
# script does, and report it as below (on_error).
set -E
shopt -s inherit_errexit
# An exported CDPATH makes `cd` print the folder, which would end up in
# the paths below.
unset CDPATH
# Every comparison and ordering below goes by bytes, whatever the caller's
# locale: under en_US.UTF-8, sort puts the package's names in another order.
export LC_ALL=C
here=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/authenticode.sh"

usage() {
  echo "usage: verify-release.sh ZIP [MSI] [--ca FILE] [--tsa-ca FILE] [--crl FILE] [--require-timestamp] [--commit COMMIT] [--cache FOLDER] [--no-cache]" >&2
  exit 2
}

zip= msi= ca= tsa_ca= crl= require_timestamp=0 claimed= cache= use_cache=1
while [ $# -gt 0 ]; do
  case $1 in
    --ca) [ $# -ge 2 ] || usage; ca=$(from_here "$2"); shift 2 ;;
    --tsa-ca) [ $# -ge 2 ] || usage; tsa_ca=$(from_here "$2"); shift 2 ;;
    --crl) [ $# -ge 2 ] || usage; crl=$(from_here "$2"); shift 2 ;;
    --require-timestamp) require_timestamp=1; shift ;;
    --commit) [ $# -ge 2 ] || usage; claimed=$2; shift 2 ;;
    --cache) [ $# -ge 2 ] || usage; cache=$(from_here "$2"); shift 2 ;;
    --no-cache) use_cache=0; shift ;;
    -*) usage ;;
    *) if [ -z "$zip" ]; then zip=$(from_here "$1"); elif [ -z "$msi" ]; then msi=$(from_here "$1"); else usage; fi
       shift ;;
  esac
done
[ -n "$zip" ] || usage
[ -r "$zip" ] || { echo "verify-release.sh: cannot read $zip" >&2; exit 2; }
[ -z "$msi" ] || [ -r "$msi" ] || { echo "verify-release.sh: cannot read $msi" >&2; exit 2; }
[ -z "$ca" ] || [ -r "$ca" ] || { echo "verify-release.sh: cannot read the CA file $ca" >&2; exit 2; }
[ -z "$tsa_ca" ] || [ -r "$tsa_ca" ] || { echo "verify-release.sh: cannot read the CA file $tsa_ca" >&2; exit 2; }
[ -z "$crl" ] || [ -r "$crl" ] || { echo "verify-release.sh: cannot read the revocation list $crl" >&2; exit 2; }

# A command that fails where none should (a tool that dies, a file that
# cannot be written) ends the run with a FAIL line and the closing verdict,
# never silently; `judging` names the file whose check it was.  Subshells
# leave it to the script.
judging=
exec 3>&1
on_error() {  # STATUS LINE COMMAND
  [ "$BASHPID" = "$$" ] || exit "$1"
  trap - ERR
  printf 'FAIL  %s: the check stopped: a command failed with status %s (%s, at line %s)\n' \
    "${judging:-$(basename "$zip")}" "$1" "$3" "$2" >&3
  echo "The package is NOT proven to be this source's build, signed: see FAIL above." >&3
  exit 1
}
trap 'on_error $? $LINENO "$BASH_COMMAND"' ERR

# What verification needs besides the build's own tools (package.sh checks
# those); nothing is installed.
missing=$(missing_tools git=git unzip=unzip zip=zip osslsigncode=osslsigncode openssl=openssl od=coreutils dd=coreutils)
# The MSI is built again even when the zip comes from the cache.
[ -z "$msi" ] || missing+=$(missing_tools wixl=wixl msibuild=msitools faketime=faketime python3=python3)
[ -z "$missing" ] || { printf 'verify-release.sh: %s\n' "$missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/package" "$work/signatures" "$work/attached"

# What the signatures chain to, and what the time stamps do: a time-stamp
# authority is often a public one, even for a release signed by an internal
# CA, so the system's store stays trusted for time stamps.
system_store=/etc/ssl/certs/ca-certificates.crt
if [ -n "$tsa_ca" ]; then
  cp "$tsa_ca" "$work/tsa-ca.pem"
else
  : > "$work/tsa-ca.pem"
  [ -z "$ca" ] || cat "$ca" >> "$work/tsa-ca.pem"
  [ ! -r "$system_store" ] || cat "$system_store" >> "$work/tsa-ca.pem"
fi
verify_args=(-CAfile "${ca:-$system_store}" -TSA-CAfile "$work/tsa-ca.pem")
[ -z "$crl" ] || verify_args+=(-CRLfile "$crl")

cd "$top"
# Which commit this is, and that the tree is that commit as committed: a
# changed or added file would be built in, and the verdict would name a
# commit that is not what was built.  When git cannot answer (a checkout
# of another user's, say), nothing is assumed.
commit=
if ! toplevel=$(git rev-parse --show-toplevel 2> "$work/git-error"); then
  if ! grep -q '^fatal: not a git repository' "$work/git-error"; then
    cat "$work/git-error" >&2
    echo "verify-release.sh: git cannot say which commit this checkout is, or whether it has changes, so its build would prove nothing" >&2
    exit 1
  fi
  not_checkout="not a git checkout"
elif [ "$toplevel" != "$(pwd -P)" ]; then
  # An unpacked archive inside some other checkout (a home folder kept in
  # git, say): that checkout's commit is not this tree's.
  not_checkout="not a git checkout of its own, but inside $toplevel"
else
  if ! commit=$(git rev-parse --verify HEAD 2> "$work/git-error") ||
     ! changes=$(git status --porcelain --untracked-files=all 2> "$work/git-error"); then
    cat "$work/git-error" >&2
    echo "verify-release.sh: git cannot say which commit this checkout is, or whether it has changes, so its build would prove nothing" >&2
    exit 1
  fi
  if [ -n "$changes" ]; then
    echo "verify-release.sh: this checkout is not commit $commit as it was committed, so its build would not be that commit's:" >&2
    sed 's/^/  /' <<< "$changes" >&2
    echo "Commit, stash or remove those changes (git stash --include-untracked), or verify from a fresh clone of the release's commit." >&2
    exit 1
  fi
  if [ -n "$claimed" ] && [ "$(git rev-parse --verify -q "$claimed^{commit}" || true)" != "$commit" ]; then
    echo "verify-release.sh: this checkout is commit $commit, not $claimed" >&2
    exit 1
  fi
  source_name=$commit
fi
if [ -z "$commit" ]; then
  if [ -z "$claimed" ]; then
    echo "verify-release.sh: $top is $not_checkout, so nothing tells which commit it is:" \
         "name the commit it claims to be with --commit COMMIT" >&2
    exit 1
  fi
  source_name="$not_checkout; claimed to be commit $claimed"
fi

# The files the build is made of, NUL-separated: the commit's, or for a
# tree that is no checkout, all but the build and output folders.
source_files() {
  if [ -n "$commit" ]; then
    git ls-files -z
  else
    find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o \( -type f -o -type l \) -printf '%P\0'
  fi | sort -z
}

# build OUT_FOLDER: the unsigned package of this tree's files, built in a
# fresh folder: flags in the caller's environment, or in a build folder's
# CMakeCache.txt, would change the programs.  The folder is in TMPDIR,
# which may hold blanks or be mounted noexec: the script is started by
# bash, not by its path.
build() {
  local source=$work/source
  mkdir "$source"
  source_files | xargs -0 cp -P --parents -t "$source"
  if ! (cd "$source" && env -u CXXFLAGS -u CFLAGS -u CPPFLAGS -u LDFLAGS -u RCFLAGS -u CMAKE_GENERATOR \
          bash scripts/package.sh --no-install "$1") > "$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "verify-release.sh: the build failed, so nothing can be compared" >&2
    exit 1
  fi
  # The MSI's custom actions, which it is built again with (from the
  # release's programs).
  cp "$source/build/i686/msi/KindharbourActions.dll" "$1/"
  rm -rf "$source"
}

# Why FOLDER cannot hold builds this run may take as its own, or nothing
# when it can: the folder and every one above it must belong to this user
# or root, be writable by no one else, and be no symbolic link, so no one
# else can put an entry there, or swap a folder between a check and a
# read.  A folder above it may be root's with the sticky bit (/tmp): others
# may add names there, but cannot rename or remove one of this user's, and
# a name someone else made first is theirs and refused one step down.  A
# folder that is missing is made (mode 700) once its parent holds.
untrusted_cache() {  # FOLDER
  local folder=$1 path= part me owner mode
  me=$(id -u)
  case $folder in /*) ;; *) echo "it is no absolute path"; return ;; esac
  while IFS= read -r -d / part || [ -n "$part" ]; do
    [ -n "$part" ] && [ "$part" != . ] || continue
    [ "$part" != .. ] || { echo "its path holds .."; return; }
    path=$path/$part
    if [ -L "$path" ]; then echo "$path is a symbolic link"; return; fi
    if [ ! -e "$path" ]; then
      mkdir -m 700 "$path" 2>/dev/null || { echo "$path cannot be made"; return; }
    fi
    [ -d "$path" ] || { echo "$path is no folder"; return; }
    owner=$(stat -c %u "$path") mode=$(stat -c %a "$path")
    if [ "$owner" != "$me" ] && [ "$owner" != 0 ]; then echo "$path belongs to user $(stat -c %U "$path")"; return; fi
    if (( 8#$mode & 8#022 )) && ! { [ "$owner" = 0 ] && (( 8#$mode & 8#1000 )); }; then
      echo "$path can be written by others (mode $mode)"; return
    fi
  done < <(printf '%s' "${folder#/}")
  mode=$(stat -c %a "$folder")
  if (( 8#$mode & 8#022 )); then echo "$folder can be written by others (mode $mode)"; return; fi
  [ -O "$folder" ] || echo "$folder is not this user's"
}

# What a cache entry keeps of a build.
built=(KindharbourAddon-1.0.zip KindharbourActions.dll)
# cached_build ENTRY OUT_FOLDER: the files of the cache entry ENTRY into
# OUT_FOLDER, when the entry is whole: a folder of this user's with the
# files and their sums, plain files of this user's, the files matching
# the sums.
cached_build() {  # ENTRY OUT_FOLDER
  local entry=$1 file
  [ -d "$entry" ] && [ ! -L "$entry" ] && [ -O "$entry" ] || return 1
  for file in "${built[@]}" SHA256; do
    [ -f "$entry/$file" ] && [ ! -L "$entry/$file" ] && [ -O "$entry/$file" ] || return 1
  done
  # The copies are what is checked and used, so nothing can change them between.
  (cd "$entry" && cp "${built[@]}" "$2/") &&
    [ "$(cat "$entry/SHA256")" = "$(cd "$2" && sha256sum "${built[@]}")" ]
}

rebuilt=$work/rebuilt
mkdir "$rebuilt"
if [ -n "$cache" ] && [ "$use_cache" = 1 ] && reason=$(untrusted_cache "$cache") && [ -n "$reason" ]; then
  echo "verify-release.sh: the cache folder $cache is not used, as others could put builds there ($reason): building from scratch."
  cache=
fi
if [ -n "$cache" ] && [ "$use_cache" = 1 ]; then
  # The key: every file the build is made of, by its SHA-256 sum (for a
  # clean checkout, exactly its commit's files), and the toolchain.
  entry=$cache/$( (source_files | xargs -0 sha256sum --; toolchain_versions) | sha256sum | cut -c1-64)
  if cached_build "$entry" "$rebuilt"; then
    echo "This checkout's build ($source_name), from this script's cache (--no-cache builds it again)..."
  else
    [ ! -e "$entry" ] || echo "The cached build of this checkout is incomplete or damaged; building it again."
    echo "Building the programs from this checkout ($source_name)..."
    # Built whole in a folder of its own beside the entry, then renamed
    # into place: a run that stops half-way leaves no entry that looks
    # complete.
    new=$(mktemp -d "$cache/.new.XXXXXX")
    trap 'rm -rf "$work" "$new"' EXIT
    build "$new"
    (cd "$new" && sha256sum "${built[@]}") > "$new/SHA256"
    (cd "$new" && cp "${built[@]}" "$rebuilt/")
    rm -rf "$entry"
    mv -T "$new" "$entry" 2>/dev/null || true
  fi
else
  echo "Building the programs from this checkout ($source_name)..."
  build "$rebuilt"
fi
unzip -q -d "$rebuilt/files" "$rebuilt/KindharbourAddon-1.0.zip"

failed=0
declare -A proven=()
verdict() {  # FILE PROBLEM...: one line for FILE, PASS without problems
  local file=$1
  shift
  if [ $# = 0 ]; then
    printf 'PASS  %s\n' "$file"
  else
    local IFS=';'
    printf 'FAIL  %s: %s\n' "$file" "$(sed 's/;/; /g' <<< "$*")"
    failed=1
  fi
}

# differs_at A B: where A and B differ, for a FAIL line: "in size, and at
# bytes 1, 2 and 3 more" (cmp counts bytes from 1; a size difference
# shows as "EOF").
differs_at() {
  local at
  at=$(cmp -l "$1" "$2" 2>/dev/null |
       awk 'NR <= 5 { list = list (NR > 1 ? ", " : "") $1 } END { if (NR > 5) list = list " and " NR - 5 " more"; print list }' || true)
  if [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
    echo "in size${at:+, and at bytes $at}"
  else
    echo "at bytes $at"
  fi
}

expected=(KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO SHA256SUMS)
# The entries, read before anything is extracted: each of the five names
# once, each a plain file.  A symbolic link would be extracted as a link to
# whatever it names (this checkout's own build, say), and a second entry of
# a name makes unzip stop and ask which one to keep.
# zipinfo's listing has two lines of heading and one of totals around one
# line per entry, in the order of its list of names.
names=$(unzip -Z -1 "$zip" 2>/dev/null) && listing=$(unzip -Z -s "$zip" 2>/dev/null) ||
  { echo "verify-release.sh: $zip is no zip file" >&2; exit 1; }
count=$(printf '%s\n' "$names" | wc -l)
[ "$(printf '%s\n' "$listing" | wc -l)" = $((count + 3)) ] ||
  { echo "verify-release.sh: the entries of $zip cannot be told apart" >&2; exit 1; }
modes=$(printf '%s\n' "$listing" | sed -n "3,$((count + 2))p" | awk '{ print $1 }')
declare -A entries=() not_plain=()
while IFS=$'\t' read -r name mode; do
  [ -n "$name" ] || continue
  entries[$name]=$(( ${entries[$name]:-0} + 1 ))
  # zipinfo's mode: "-rw-r--r--" (or "-rw-a--" from Windows) for a file,
  # "l..." for a symbolic link, "d..." for a folder.
  [ "${mode:0:1}" = - ] || not_plain[$name]=$mode
done < <(paste <(printf '%s\n' "$names") <(printf '%s\n' "$modes"))
unexpected=$(printf '%s\n' "$names" | grep -v -x -F "$(printf '%s\n' "${expected[@]}")" | awk '!seen[$0]++' || true)
extract=()
for file in "${expected[@]}"; do
  [ "${entries[$file]:-0}" != 1 ] || [ -n "${not_plain[$file]:-}" ] || extract+=("$file")
done
if [ ${#extract[@]} -gt 0 ]; then
  unzip -q -d "$work/package" "$zip" "${extract[@]}" < /dev/null ||
    { echo "verify-release.sh: $zip cannot be extracted" >&2; exit 1; }
fi

# The checksums: SHA256SUMS must name each file once, with its bytes' sum.
declare -A listed=()
if [ -f "$work/package/SHA256SUMS" ]; then
  while read -r sum name; do
    listed[$name]=$sum
  done < "$work/package/SHA256SUMS"
fi

# The signed files, by kind, and how each kind's signature is read from
# the file: a kind of signed file adds its case here, and what follows
# (what the signature holds, putting it on the build, verifying it, its
# time stamp) is the same for every kind osslsigncode signs.
declare -A signed_kind=([KindharbourAddon.exe]=pe [KindHarb.exe]=pe [KindharbourAddon-1.0.msi]=msi)
signature_of() {  # FILE OUT_DER: as program_signature (1: not signed, 2: unreadable)
  case ${signed_kind[$(basename "$1")]} in
    pe) program_signature "$1" "$2" ;;
    msi) msi_signature "$1" "$2" ;;
  esac
}
# The signature of an MSI is the whole of its DigitalSignature stream
# (which osslsigncode's extract-signature writes as it is).  Fails with 1
# when the MSI has none, with 2 when it cannot be read.
msi_signature() {  # MSI OUT_DER
  rm -f "$2"
  if ! osslsigncode extract-signature -in "$1" -out "$2" > "$work/extract.log" 2>&1; then
    if grep -q -i 'MSI file has no signature' "$work/extract.log"; then return 1; fi
    return 2
  fi
  [ -s "$2" ] || return 2
}

# Each part of the signature SIG_DER (or of a time-stamp token) that
# proves nothing: one line each, naming it.  What its signer's signature
# covers, the certificates of the signer's path (the signer's certificate,
# the one that issued it, and so on), the unsigned attributes of the types
# ALLOWED_OID, and the encoding around them are accounted for; anything
# else would carry bytes of anyone's choosing under the verdict.
# SIGNER_PEM is the signer's certificate, as verification takes it.
unaccounted() {  # SIG_DER SIGNER_PEM ALLOWED_OID...
  local sig=$1 signer=$2 parts oid offset length id i j signer_index= added name
  shift 2
  parts=$(signature_parts "$sig")
  sed -n 's/^extra //p' <<< "$parts"
  while read -r _ oid offset length; do
    [ -n "$oid" ] || continue
    case " $* " in *" $oid "*) continue ;; esac
    case $oid in
      "$counter_signature_oid") name=", an older Authenticode counter-signature, which this script cannot check" ;;
      2B0601040182CF29010201) name=", osslsigncode's unauthenticated blob" ;;
      *) name= ;;
    esac
    echo "an unsigned attribute of type $(dotted_oid "$oid") ($length bytes$name)"
  done < <(grep '^unsigned ' <<< "$parts" || true)

  # The certificates: each cut out, the signer's found by its bytes.
  local folder
  folder=$(mktemp -d "$work/certificates.XXXXXX")
  openssl x509 -in "$signer" -outform DER -out "$folder/signer.der"
  local ids=() sizes=() count=0
  while read -r _ offset length id; do
    [ -n "$offset" ] || continue
    cut_bytes "$sig" "$offset" "$length" > "$folder/$count.der"
    ids+=("$id") sizes+=("$length")
    if [ "$id" != - ]; then
      openssl x509 -inform DER -in "$folder/$count.der" -out "$folder/$count.pem" 2>/dev/null || ids[count]=-
    fi
    [ -n "$signer_index" ] || ! cmp -s "$folder/$count.der" "$folder/signer.der" || signer_index=$count
    count=$((count + 1))
  done < <(grep '^certificate ' <<< "$parts" || true)
  if [ -z "$signer_index" ]; then
    echo "no copy of its signer's certificate among its certificates"
  elif grep -q '^signer-id ' <<< "$parts"; then
    [ "$(sed -n 's/^signer-id //p' <<< "$parts")" = "${ids[signer_index]}" ] ||
      echo "its signer's issuer and serial number in other bytes than its certificate's own"
  elif [ "$(sed -n 's/^signer-key-id //p' <<< "$parts")" != "$(openssl x509 -in "$signer" -noout -ext subjectKeyIdentifier 2>/dev/null |
          sed -n '2s/[ :]//gp')" ]; then
    echo "its signer's key identifier in other bytes than its certificate's own"
  fi
  # The signer's path: the certificates that issued one on it (subject
  # and signature, checked by openssl), taken in until none is added.
  local on=()
  [ -z "$signer_index" ] || on[signer_index]=1
  added=1
  while [ $added = 1 ]; do
    added=0
    for ((i = 0; i < count; i++)); do
      [ -z "${on[i]:-}" ] && [ "${ids[i]}" != - ] || continue
      for j in "${!on[@]}"; do
        if openssl verify -no_check_time -partial_chain -trusted "$folder/$i.pem" "$folder/$j.pem" > /dev/null 2>&1; then
          on[i]=1 added=1
          break
        fi
      done
    done
  done
  for ((i = 0; i < count; i++)); do
    [ -z "${on[i]:-}" ] || continue
    if [ "${ids[i]}" = - ]; then
      echo "an element among its certificates that is no certificate (${sizes[i]} bytes)"
    else
      echo "a certificate off its signer's path: $(certificate_subject "$folder/$i.pem") (${sizes[i]} bytes)"
    fi
  done
  rm -rf "$folder"
}

# The time in the time-stamp token TOKEN_DER (its genTime), in seconds
# since 1970; fails when it has none that can be read.
token_time() {  # TOKEN_DER
  local text
  text=$(openssl ts -reply -token_in -in "$1" -token_out -text 2>/dev/null |
         sed -n 's/^Time stamp: \(.*\)$/\1/p' | sed -n 1p | sed 's/\.[0-9]* / /')
  [ -n "$text" ] && date -u -d "$text" +%s 2>/dev/null
}

# check_signed FILE: appends to problems what does not hold of the
# packaged signed file FILE, and sets signer and stamp for its PASS line.
check_signed() {
  local file=$1 packaged="$work/package/$1" signature="$work/signatures/$1.der" parts status=0
  local nested=0 tokens=0 oid offset length line lines url at
  signature_of "$packaged" "$signature" || status=$?
  if [ $status = 1 ]; then
    problems+=("not signed")
    [ "${signed_kind[$file]}" != msi ] || cmp -s "$packaged" "$rebuilt/files/$file" ||
      problems+=("it differs from this source's build ($(differs_at "$packaged" "$rebuilt/files/$file"))")
    return
  elif [ $status != 0 ]; then
    case ${signed_kind[$file]} in
      pe) problems+=("its certificate table holds no signature that can be read") ;;
      *) problems+=("it holds no signature that can be read") ;;
    esac
    return
  fi
  parts=$(signature_parts "$signature")
  if grep -q '^malformed ' <<< "$parts"; then
    problems+=("its signature is not a well-formed signature ($(sed -n 's/^malformed //p' <<< "$parts"))")
    return
  fi
  if [ "$(sed -n 's/^signers //p' <<< "$parts")" != 1 ]; then
    problems+=("its signature has $(sed -n 's/^signers //p' <<< "$parts") signers, not one")
    return
  fi
  while read -r _ oid offset length; do
    case $oid in
      "$nested_signature_oid") nested=$((nested + 1)) ;;
      "$rfc3161_time_stamp_oid") tokens=$((tokens + 1))
                                 cut_bytes "$signature" "$offset" "$length" > "$work/token.der" ;;
    esac
  done < <(grep '^unsigned ' <<< "$parts" || true)
  # A release is signed once.  Tools report a file as verified when any
  # one of its signatures verifies, and print them all alike, so a nested
  # one could lend its verdict to a main signature that does not hold.
  if [ $nested != 0 ]; then
    problems+=("its signature carries a nested signature (a second signature inside it), and a release is signed once")
    [ $require_timestamp = 0 ] || [ $tokens != 0 ] || problems+=("its signature has no time stamp")
    return
  fi
  if ! signer_certificate "$signature" "$work/signer.pem"; then
    problems+=("its signature's certificates hold none of its signer")
    return
  fi
  signer=$(certificate_subject "$work/signer.pem")
  # Every byte of the signature accounted for: the parts no signature
  # covers could carry anything (a blob, chosen text, a certificate of
  # one's own making), and the file would still verify.
  lines=$(unaccounted "$signature" "$work/signer.pem" "$rfc3161_time_stamp_oid")
  while IFS= read -r line; do
    [ -z "$line" ] || problems+=("its signature carries what proves nothing: $line")
  done <<< "$lines"

  # Its signature, put on this source's build, must give the packaged
  # file byte for byte: anything else in it, even inside the certificate
  # table, is not this source's build plus a signature.
  # (osslsigncode verifies the signature as it attaches it, and says
  # "failed" when it does not chain; that is judged below.)
  # (As PEM: osslsigncode 2.5 reads no bare DER signature.)
  rm -f "$work/attached/$file"
  { echo "-----BEGIN PKCS7-----"; base64 -w 64 "$signature"; echo "-----END PKCS7-----"; } > "$signature.pem"
  osslsigncode attach-signature -sigin "$signature.pem" "${verify_args[@]}" \
    -in "$rebuilt/files/$file" -out "$work/attached/$file" > "$work/log" 2>&1 || true
  if [ ! -s "$work/attached/$file" ]; then
    problems+=("its signature cannot be put on this source's build")
  elif ! cmp -s "$work/attached/$file" "$packaged"; then
    # (An MSI is not compared without its signature: remove-signature
    # writes the whole compound file anew.)
    if [ "${signed_kind[$file]}" = pe ] && osslsigncode remove-signature -in "$packaged" -out "$work/stripped" > "$work/log" 2>&1 &&
       ! cmp -s "$work/stripped" "$rebuilt/files/$file"; then
      problems+=("without its signature it differs from this source's build ($(differs_at "$work/stripped" "$rebuilt/files/$file"))")
    else
      problems+=("it differs from this source's build with its signature put on ($(differs_at "$packaged" "$work/attached/$file"))")
    fi
  fi
  if ! osslsigncode verify "${verify_args[@]}" -in "$packaged" > "$work/log" 2>&1; then
    # osslsigncode 2.6 and later fetch the revocation list the signer's
    # certificate names unless one is given.
    url=$(sed -n 's/^.*to get CRL from \([^ ]*\).*$/\1/p' "$work/log" | sed -n 1p)
    if [ -n "$url" ] && [ -z "$crl" ]; then
      problems+=("the revocation list its certificate names could not be fetched from $url (without --crl, verifying fetches it from there): give the CA's revocation list with --crl FILE")
    else
      problems+=("the signature does not verify${ca:+ against $(basename "$ca")}: $(osslsigncode_reason "$work/log" |
                 awk 'tolower($0) ~ /mismatch|error|fail|unsupported|unable/ && n < 3 {
                        sub(/^[[:space:]]*/, ""); printf "%s%s", (n++ ? " / " : ""), $0 }')")
    fi
  fi
  reason=$(check_code_signing_usage "$work/signer.pem") || problems+=("$reason")

  # The time stamp, from the signature's unsigned attributes: an RFC 3161
  # token, verified on its own against the signature value it stamps, at
  # the time it states: an authority's certificate that has expired since
  # does not make it less true, one that was not valid then does.
  if [ $tokens -gt 1 ]; then
    stamp="more than one time stamp"
    problems+=("its signature has more than one time stamp")
  elif [ $tokens = 1 ]; then
    read -r _ offset length < <(grep '^signature ' <<< "$parts")
    cut_bytes "$signature" "$offset" "$length" > "$work/signature-value"
    if at=$(token_time "$work/token.der") &&
       openssl ts -verify -token_in -in "$work/token.der" -data "$work/signature-value" \
         -CAfile "$work/tsa-ca.pem" -attime "$at" > "$work/log" 2>&1 &&
       openssl cms -verify -noverify -inform DER -in "$work/token.der" -signer "$work/tsa.pem" \
         -out /dev/null > /dev/null 2>&1; then
      stamp="time-stamped"
      lines=$(unaccounted "$work/token.der" "$work/tsa.pem")
      while IFS= read -r line; do
        [ -z "$line" ] || problems+=("its time stamp carries what proves nothing: $line")
      done <<< "$lines"
    else
      stamp="its time stamp does not verify"
      [ $require_timestamp = 0 ] || problems+=("its time stamp does not verify")
    fi
  else
    stamp="no time stamp, valid until $(openssl x509 -in "$work/signer.pem" -noout -enddate | sed 's/^notAfter=//')"
    [ $require_timestamp = 0 ] || problems+=("its signature has no time stamp")
  fi
}

# The toolchain first: built with another, the programs can differ from
# this machine's build without anyone having changed them.
toolchain_differences=
if [ -f "$work/package/BUILDINFO" ]; then
  toolchain_differences=$(awk -F': ' '
    NR == FNR { here[$1] = $0; next }
    FNR > 1 && here[$1] != $0 {
      printf "%sbuilt with %s, this machine has %s", (n++ ? "; " : ""), substr($0, length($1) + 3),
             ($1 in here ? substr(here[$1], length($1) + 3) : "no " $1) }
    ' "$rebuilt/files/BUILDINFO" "$work/package/BUILDINFO")
  if [ -n "$toolchain_differences" ] || ! cmp -s "$rebuilt/files/BUILDINFO" "$work/package/BUILDINFO"; then
    [ -n "$toolchain_differences" ] || toolchain_differences="differs from this machine's BUILDINFO"
    echo "verify-release.sh: the package was built with another toolchain than this machine's, so its programs can differ from this machine's build without having been changed: $toolchain_differences"
  fi
fi

for file in "${expected[@]}"; do
  problems=() judging=$file
  packaged="$work/package/$file"
  if [ "${entries[$file]:-0}" -gt 1 ]; then
    verdict "$file" "in the package ${entries[$file]} times"
    continue
  fi
  if [ -n "${not_plain[$file]:-}" ]; then
    case ${not_plain[$file]} in
      l*) verdict "$file" "not a plain file in the package, but a symbolic link" ;;
      d*) verdict "$file" "not a plain file in the package, but a folder" ;;
      *) verdict "$file" "not a plain file in the package (${not_plain[$file]})" ;;
    esac
    continue
  fi
  if [ ! -f "$packaged" ]; then
    verdict "$file" "missing from the package"
    continue
  fi
  case $file in
    SHA256SUMS)
      [ "$(awk '{ print $2 }' "$packaged" | sort | tr '\n' ' ')" = "BUILDINFO KindHarb.exe Kindharbour.bmp KindharbourAddon.exe " ] ||
        problems+=("does not list exactly the four files")
      ;;
    Kindharbour.bmp)
      cmp -s "$packaged" "$rebuilt/files/$file" || problems+=("differs from this source's $file")
      ;;
    BUILDINFO)
      [ -z "$toolchain_differences" ] || problems+=("$toolchain_differences")
      ;;
    *)
      [ -z "${signed_kind[$file]:-}" ] || check_signed "$file"
      ;;
  esac
  if [ "$file" != SHA256SUMS ]; then
    if [ -z "${listed[$file]:-}" ]; then
      problems+=("not listed in SHA256SUMS")
    elif [ "${listed[$file]}" != "$(sha256sum < "$packaged" | cut -d' ' -f1)" ]; then
      problems+=("its SHA-256 sum is not the one in SHA256SUMS")
    fi
  fi
  if [ ${#problems[@]} = 0 ] && [ -n "${signed_kind[$file]:-}" ]; then
    printf 'PASS  %s: this source'"'"'s build, signed by %s, %s\n' "$file" "$signer" "$stamp"
  else
    verdict "$file" "${problems[@]}"
  fi
  [ ${#problems[@]} != 0 ] || proven[$file]=1
done
judging=
while IFS= read -r file; do
  [ -z "$file" ] || verdict "$file" "not part of a release package"
done <<< "$unexpected"

# The zip's own bytes: these files packed as scripts/package.sh packs them
# must give the zip, byte for byte.  Anything else (another zip before
# it, a comment) is read by some tools and not by others.
if [ ${#extract[@]} = ${#expected[@]} ] && [ -z "$unexpected" ]; then
  pack_package "$work/package" "$work/repacked.zip" KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO SHA256SUMS
  cmp -s "$work/repacked.zip" "$zip" ||
    verdict "$(basename "$zip")" "the zip is not the package of these files: packed as scripts/package.sh packs them, they give other bytes ($(differs_at "$zip" "$work/repacked.zip"))"
fi

# The MSI: built again by scripts/make-msi.sh from the zip's programs and
# picture (once they are proven) and this build's custom actions, it must
# be the release's MSI without its signature.
if [ -n "$msi" ]; then
  file=KindharbourAddon-1.0.msi problems=() judging=KindharbourAddon-1.0.msi
  if [ -z "${proven[KindharbourAddon.exe]:-}" ] || [ -z "${proven[KindHarb.exe]:-}" ] ||
     [ -z "${proven[Kindharbour.bmp]:-}" ]; then
    verdict "$file" "not checked: it is built from the zip's programs and picture, and they are not all proven"
  else
    mkdir "$work/msi-files"
    cp "$work/package/KindharbourAddon.exe" "$work/package/KindHarb.exe" "$work/package/Kindharbour.bmp" \
       "$rebuilt/KindharbourActions.dll" "$work/msi-files/"
    cp "$msi" "$work/package/$file"
    if ! bash "$top/scripts/make-msi.sh" "$work/msi-files" "$rebuilt/files/$file" > "$work/msi.log" 2>&1; then
      cat "$work/msi.log"
      verdict "$file" "this source's MSI could not be built from the zip's files (scripts/make-msi.sh failed)"
    else
      check_signed "$file"
      if [ ${#problems[@]} = 0 ]; then
        printf 'PASS  %s: this source'"'"'s build, signed by %s, %s\n' "$file" "$signer" "$stamp"
      else
        verdict "$file" "${problems[@]}"
      fi
    fi
  fi
  judging=
fi

if [ $failed = 0 ]; then
  echo "The package is this source's build ($source_name), signed; every check holds."
else
  echo "The package is NOT proven to be this source's build, signed: see FAIL above."
  exit 1
fi
