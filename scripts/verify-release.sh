#!/bin/bash
# Proves a release package against the source it claims to be built from:
# run it on a checkout of the release's commit.  It builds the programs from
# this checkout (scripts/package.sh, unsigned), takes the signature off each
# program of the package and compares the bytes with the build, verifies
# each signature (chain to the CA, code-signing usage, the time stamp when
# there is one) and the package's checksums, prints one verdict line per
# file of the package and exits 0 only when every check holds.
#   verify-release.sh ZIP [--ca FILE] [--require-timestamp]
#     --ca FILE             the CA the signatures must chain to (default: the
#                           system's trust store)
#     --require-timestamp   a signature without an RFC 3161 time stamp fails
set -euo pipefail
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
echo "Building the programs from this checkout ($commit)..."
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "  note: the checkout has uncommitted changes; the build is of the files as they are"
fi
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
unzip -q -d "$work/package" "$zip" || { echo "verify-release.sh: $zip is no zip file" >&2; exit 1; }
unexpected=$(cd "$work/package" && find . -mindepth 1 | sed 's|^\./||' |
             grep -v -x -F "$(printf '%s\n' "${expected[@]}")" || true)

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
      if ! signer_certificate "$packaged" "$work/signer.pem"; then
        problems+=("not signed")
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
        if ! osslsigncode verify "${verify_args[@]}" -in "$packaged" > "$work/log" 2>&1; then
          problems+=("the signature does not verify$( [ -n "$ca" ] && echo " against $(basename "$ca")"): $(osslsigncode_reason "$work/log" |
                     grep -i -E 'mismatch|error|fail|unsupported|unable' | sed 's/^[[:space:]]*//' | head -3 | awk 'NR > 1 { printf " / " } { printf "%s", $0 }')")
        fi
        reason=$(check_code_signing_usage "$work/signer.pem") || problems+=("$reason")
        if has_time_stamp "$packaged"; then
          stamp="time-stamped"
        else
          stamp="no time stamp, valid until $(openssl x509 -in "$work/signer.pem" -noout -enddate | sed 's/^notAfter=//')"
          [ $require_timestamp = 0 ] || problems+=("its signature has no time stamp")
        fi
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
