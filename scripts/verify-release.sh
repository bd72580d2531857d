#!/bin/bash
# Proves a release package against the source it claims to be built from:
# run it on a checkout of the release's commit, without changes (a checkout
# with modified or untracked files is refused, and so is one git cannot
# read).  It builds the package from this checkout (scripts/package.sh,
# unsigned) in a folder of its own, with the caller's compiler and linker
# flags cleared, and installs nothing.  Then, for each program of the
# package: its signature, one signer and no signature nested in it, put on
# this build must give the packaged program byte for byte; the signature
# must verify (chain to the CA, code-signing usage) and its time stamp,
# read from the signature's own structure, must verify on its own.  The
# zip itself must be what packing those files gives.  It prints one
# verdict line per file of the package and exits 0 only when every check
# holds.
#   verify-release.sh ZIP [--ca FILE] [--tsa-ca FILE] [--require-timestamp]
#                         [--commit COMMIT] [--no-cache]
#     --ca FILE             the CA the signatures must chain to.  Without it,
#                           the system's trust store, which on Debian and
#                           most Linux systems holds the roots of web sites
#                           (TLS) only, no code-signing or time-stamping
#                           root: a release signed under a public CA fails
#                           unless FILE names that CA's root
#     --tsa-ca FILE         the CA the time stamps must chain to (default:
#                           the --ca file and the system's trust store)
#     --require-timestamp   a signature without a time stamp that verifies fails
#     --commit COMMIT       for a tree that is not a git checkout (an unpacked
#                           archive): the commit it claims to be; the
#                           verdict names it as claimed, not as proven
#     --no-cache            build again even when an earlier run built this
#                           commit with this toolchain
# The build is kept in a cache of this user's
# (${XDG_CACHE_HOME:-~/.cache}/kindharbour-verify-release/), keyed by the
# source files' SHA-256 sums (a clean checkout's are its commit's) and the
# toolchain's versions: it holds only what this script built from those
# files, each entry with the SHA-256 sum of its zip, and an entry whose sum
# does not match is built again.
set -euo pipefail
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
  echo "usage: verify-release.sh ZIP [--ca FILE] [--tsa-ca FILE] [--require-timestamp] [--commit COMMIT] [--no-cache]" >&2
  exit 2
}

zip= ca= tsa_ca= require_timestamp=0 claimed= use_cache=1
while [ $# -gt 0 ]; do
  case $1 in
    --ca) [ $# -ge 2 ] || usage; ca=$(from_here "$2"); shift 2 ;;
    --tsa-ca) [ $# -ge 2 ] || usage; tsa_ca=$(from_here "$2"); shift 2 ;;
    --require-timestamp) require_timestamp=1; shift ;;
    --commit) [ $# -ge 2 ] || usage; claimed=$2; shift 2 ;;
    --no-cache) use_cache=0; shift ;;
    -*) usage ;;
    *) [ -z "$zip" ] || usage; zip=$(from_here "$1"); shift ;;
  esac
done
[ -n "$zip" ] || usage
[ -r "$zip" ] || { echo "verify-release.sh: cannot read $zip" >&2; exit 2; }
[ -z "$ca" ] || [ -r "$ca" ] || { echo "verify-release.sh: cannot read the CA file $ca" >&2; exit 2; }
[ -z "$tsa_ca" ] || [ -r "$tsa_ca" ] || { echo "verify-release.sh: cannot read the CA file $tsa_ca" >&2; exit 2; }

# What verification needs besides the build's own tools (package.sh checks
# those); nothing is installed.
missing=$(missing_tools git=git unzip=unzip zip=zip osslsigncode=osslsigncode openssl=openssl od=coreutils)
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
# CMakeCache.txt, would change the programs.
build() {
  local source=$work/source
  mkdir "$source"
  source_files | xargs -0 cp -P --parents -t "$source"
  if ! (cd "$source" && env -u CXXFLAGS -u CFLAGS -u CPPFLAGS -u LDFLAGS -u RCFLAGS -u CMAKE_GENERATOR \
          scripts/package.sh --no-install "$1") > "$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "verify-release.sh: the build failed, so nothing can be compared" >&2
    exit 1
  fi
  rm -rf "$source"
}

# The folder of this user's cache of builds, made when missing; fails when
# there is none to trust: one that others may write to could hold anything.
build_cache_folder() {
  local folder=${XDG_CACHE_HOME:-${HOME:-}/.cache}
  [ "$folder" != /.cache ] || return 1
  folder=$folder/kindharbour-verify-release
  mkdir -p "$folder" 2>/dev/null && chmod 700 "$folder" 2>/dev/null && [ -O "$folder" ] || return 1
  echo "$folder"
}

rebuilt=$work/rebuilt
if [ "$use_cache" = 1 ] && cache=$(build_cache_folder); then
  # The key: every file the build is made of, by its SHA-256 sum (for a
  # clean checkout, exactly its commit's files), and the toolchain.
  entry=$cache/$( (source_files | xargs -0 sha256sum --; toolchain_versions) | sha256sum | cut -c1-64)
  mkdir "$rebuilt"
  # The copy is what is checked and used, so nothing can change it between.
  cp "$entry/KindharbourAddon-1.0.zip" "$rebuilt/" 2>/dev/null || true
  if [ -f "$entry/SHA256" ] && [ -f "$rebuilt/KindharbourAddon-1.0.zip" ] &&
     [ "$(cat "$entry/SHA256")" = "$(sha256sum < "$rebuilt/KindharbourAddon-1.0.zip" | cut -c1-64)" ]; then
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
    sha256sum < "$new/KindharbourAddon-1.0.zip" | cut -c1-64 > "$new/SHA256"
    cp "$new/KindharbourAddon-1.0.zip" "$rebuilt/"
    rm -rf "$entry"
    mv -T "$new" "$entry" 2>/dev/null || true
  fi
else
  echo "Building the programs from this checkout ($source_name)..."
  build "$rebuilt"
fi
unzip -q -d "$rebuilt/files" "$rebuilt/KindharbourAddon-1.0.zip"

failed=0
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

# check_program FILE: appends to problems what does not hold of the
# packaged program FILE, and sets signer and stamp for its PASS line.
check_program() {
  local file=$1 packaged="$work/package/$1" signature="$work/signatures/$1.der" parts status=0
  local nested=0 tokens=0 counter=0 oid offset length
  program_signature "$packaged" "$signature" || status=$?
  if [ $status = 1 ]; then
    problems+=("not signed")
    return
  elif [ $status != 0 ]; then
    problems+=("its certificate table holds no signature that can be read")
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
      "$counter_signature_oid") counter=$((counter + 1)) ;;
    esac
  done < <(grep '^unsigned ' <<< "$parts")
  # A release is signed once.  Tools report a file as verified when any
  # one of its signatures verifies, and print them all alike, so a nested
  # one could lend its verdict to a main signature that does not hold.
  if [ $nested != 0 ]; then
    problems+=("its signature carries a nested signature (a second signature inside it), and a release is signed once")
    [ $require_timestamp = 0 ] || [ $((tokens + counter)) != 0 ] || problems+=("its signature has no time stamp")
    return
  fi
  if ! signer_certificate "$signature" "$work/signer.pem"; then
    problems+=("its signature's certificates hold none of its signer")
    return
  fi
  signer=$(certificate_subject "$work/signer.pem")

  # Its signature, put on this source's build, must give the packaged
  # program byte for byte: anything else in it, even inside the
  # certificate table, is not this source's build plus a signature.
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
    if osslsigncode remove-signature -in "$packaged" -out "$work/stripped" > "$work/log" 2>&1 &&
       ! cmp -s "$work/stripped" "$rebuilt/files/$file"; then
      problems+=("without its signature it differs from this source's build ($(differs_at "$work/stripped" "$rebuilt/files/$file"))")
    else
      problems+=("it differs from this source's build with its signature put on ($(differs_at "$packaged" "$work/attached/$file"))")
    fi
  fi
  if ! osslsigncode verify "${verify_args[@]}" -in "$packaged" > "$work/log" 2>&1; then
    problems+=("the signature does not verify$( [ -n "$ca" ] && echo " against $(basename "$ca")"): $(osslsigncode_reason "$work/log" |
               grep -i -E 'mismatch|error|fail|unsupported|unable' | sed 's/^[[:space:]]*//' | head -3 | awk 'NR > 1 { printf " / " } { printf "%s", $0 }')")
  fi
  reason=$(check_code_signing_usage "$work/signer.pem") || problems+=("$reason")

  # The time stamp, from the signature's unsigned attributes: an RFC 3161
  # token, verified on its own against the signature value it stamps.
  # The older Authenticode counter-signature is not verified here.
  if [ $((tokens + counter)) -gt 1 ]; then
    stamp="more than one time stamp"
    problems+=("its signature has more than one time stamp")
  elif [ $tokens = 1 ]; then
    read -r _ offset length < <(grep '^signature ' <<< "$parts")
    cut_bytes "$signature" "$offset" "$length" > "$work/signature-value"
    if openssl ts -verify -token_in -in "$work/token.der" -data "$work/signature-value" \
         -CAfile "$work/tsa-ca.pem" > "$work/log" 2>&1; then
      stamp="time-stamped"
    else
      stamp="its time stamp does not verify"
      [ $require_timestamp = 0 ] || problems+=("its time stamp does not verify")
    fi
  elif [ $counter = 1 ]; then
    stamp="an older Authenticode counter-signature as its time stamp, not verified here"
    [ $require_timestamp = 0 ] ||
      problems+=("its time stamp is an older Authenticode counter-signature, which this script does not verify")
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
  problems=()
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
    *.exe)
      check_program "$file"
      ;;
  esac
  if [ "$file" != SHA256SUMS ]; then
    if [ -z "${listed[$file]:-}" ]; then
      problems+=("not listed in SHA256SUMS")
    elif [ "${listed[$file]}" != "$(sha256sum < "$packaged" | cut -d' ' -f1)" ]; then
      problems+=("its SHA-256 sum is not the one in SHA256SUMS")
    fi
  fi
  if [ ${#problems[@]} = 0 ] && [ "${file##*.}" = exe ]; then
    printf 'PASS  %s: this source'"'"'s build, signed by %s, %s\n' "$file" "$signer" "$stamp"
  else
    verdict "$file" "${problems[@]}"
  fi
done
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

if [ $failed = 0 ]; then
  echo "The package is this source's build ($source_name), signed; every check holds."
else
  echo "The package is NOT proven to be this source's build, signed: see FAIL above."
  exit 1
fi
