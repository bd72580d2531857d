#!/bin/bash
# Proves a release package against the source it claims to be built from:
# run it on a checkout of the release's commit, without changes (a checkout
# with modified or untracked files is refused).  It builds the programs from
# this checkout (scripts/package.sh, unsigned), takes the signature off each
# program of the package and compares the bytes with the build, verifies
# each signature (chain to the CA, code-signing usage, the time stamp when
# there is one) and the package's checksums, prints one verdict line per
# file of the package and exits 0 only when every check holds.
#   verify-release.sh ZIP [--ca FILE] [--require-timestamp]
#     --ca FILE             the CA the signatures must chain to (default: the
#                           system's trust store)
#     --require-timestamp   a signature without a time stamp that verifies fails
set -euo pipefail
# Every comparison and ordering below goes by bytes, whatever the caller's
# locale: under en_US.UTF-8, sort puts the package's names in another order.
export LC_ALL=C
here=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/authenticode.sh"

usage() {
  echo "usage: verify-release.sh ZIP [--ca FILE] [--require-timestamp]" >&2
  exit 2
}

zip= ca= require_timestamp=0
while [ $# -gt 0 ]; do
  case $1 in
    --ca) [ $# -ge 2 ] || usage; ca=$(from_here "$2"); shift 2 ;;
    --require-timestamp) require_timestamp=1; shift ;;
    -*) usage ;;
    *) [ -z "$zip" ] || usage; zip=$(from_here "$1"); shift ;;
  esac
done
[ -n "$zip" ] || usage
[ -r "$zip" ] || { echo "verify-release.sh: cannot read $zip" >&2; exit 2; }
[ -z "$ca" ] || [ -r "$ca" ] || { echo "verify-release.sh: cannot read the CA file $ca" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/package" "$work/stripped"

# What the signatures chain to, and what the time stamps do: a time-stamp
# authority is often a public one, even for a release signed by an internal
# CA, so the system's store stays trusted for time stamps.
system_store=/etc/ssl/certs/ca-certificates.crt
if [ -n "$ca" ]; then
  cat "$ca" > "$work/tsa-ca.pem"
  [ ! -r "$system_store" ] || cat "$system_store" >> "$work/tsa-ca.pem"
  verify_args=(-CAfile "$ca" -TSA-CAfile "$work/tsa-ca.pem")
else
  verify_args=(-CAfile "$system_store" -TSA-CAfile "$system_store")
fi

cd "$top"
commit=$(git rev-parse HEAD 2>/dev/null || echo "an unknown commit")
# The build is of the files as they are: a changed or added file would be
# built in, and the verdict would name a commit that is not what was built.
if changes=$(git status --porcelain --untracked-files=all 2>/dev/null) && [ -n "$changes" ]; then
  echo "verify-release.sh: this checkout is not commit $commit as it was committed, so its build would not be that commit's:" >&2
  sed 's/^/  /' <<< "$changes" >&2
  echo "Commit, stash or remove those changes (git stash --include-untracked), or verify from a fresh clone of the release's commit." >&2
  exit 1
fi
echo "Building the programs from this checkout ($commit)..."
if ! scripts/package.sh "$work/rebuilt" > "$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "verify-release.sh: the build failed, so nothing can be compared" >&2
  exit 1
fi
unzip -q -d "$work/rebuilt/files" "$work/rebuilt/KindharbourAddon-1.0.zip"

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

expected=(KindharbourAddon.exe KindHarb.exe Kindharbour.bmp SHA256SUMS)
# The entries, read before anything is extracted: each of the four names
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
      [ "$(awk '{ print $2 }' "$packaged" | sort | tr '\n' ' ')" = "KindHarb.exe Kindharbour.bmp KindharbourAddon.exe " ] ||
        problems+=("does not list exactly the three files")
      ;;
    Kindharbour.bmp)
      cmp -s "$packaged" "$work/rebuilt/files/$file" || problems+=("differs from this source's $file")
      ;;
    *.exe)
      status=0
      signer_certificate "$packaged" "$work/signer.pem" || status=$?
      if [ $status = 1 ]; then
        problems+=("not signed")
      elif [ $status != 0 ]; then
        problems+=("its signature's certificates hold no single certificate of its signer (by issuer and serial number)")
      else
        signer=$(certificate_subject "$work/signer.pem")
        # The signature off, the bytes must be this checkout's build.
        if ! osslsigncode remove-signature -in "$packaged" -out "$work/stripped/$file" > "$work/log" 2>&1; then
          problems+=("its signature cannot be taken off")
        elif ! cmp -s "$work/stripped/$file" "$work/rebuilt/files/$file"; then
          # cmp counts bytes from 1; a size difference shows as "EOF".
          at=$(cmp -l "$work/stripped/$file" "$work/rebuilt/files/$file" 2>/dev/null |
               awk 'NR <= 5 { list = list (NR > 1 ? ", " : "") $1 } END { if (NR > 5) list = list " and " NR - 5 " more"; print list }' || true)
          if [ "$(stat -c %s "$work/stripped/$file")" != "$(stat -c %s "$work/rebuilt/files/$file")" ]; then
            problems+=("without its signature it differs from this source's build (in size${at:+, and at bytes $at})")
          else
            problems+=("without its signature it differs from this source's build (at bytes $at)")
          fi
        fi
        # Its output also tells whether the time stamp's counter-signature
        # verifies (below).
        if ! osslsigncode verify "${verify_args[@]}" -in "$packaged" > "$work/log" 2>&1; then
          problems+=("the signature does not verify$( [ -n "$ca" ] && echo " against $(basename "$ca")"): $(osslsigncode_reason "$work/log" |
                     grep -i -E 'mismatch|error|fail|unsupported|unable' | sed 's/^[[:space:]]*//' | head -3 | awk 'NR > 1 { printf " / " } { printf "%s", $0 }')")
        fi
        reason=$(check_code_signing_usage "$work/signer.pem") || problems+=("$reason")
        case $(time_stamp_verdict "$work/log") in
          verified) stamp="time-stamped" ;;
          failed) stamp="its time stamp does not verify"
                  [ $require_timestamp = 0 ] || problems+=("its time stamp does not verify") ;;
          *)
          stamp="no time stamp, valid until $(openssl x509 -in "$work/signer.pem" -noout -enddate | sed 's/^notAfter=//')"
          [ $require_timestamp = 0 ] || problems+=("its signature has no time stamp") ;;
        esac
      fi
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

if [ $failed = 0 ]; then
  echo "The package is this source's build ($commit), signed; every check holds."
else
  echo "The package is NOT proven to be this source's build, signed: see FAIL above."
  exit 1
fi
