#!/bin/bash
# Builds the shipped 32-bit programs and packs them, with the button picture
# and BUILDINFO (the toolchain that built them: its tools' versions and the
# build's own flags), into dist/KindharbourAddon-1.0.zip beside a SHA256SUMS
# file for the four; and the same programs and picture into the Windows
# Installer package dist/KindharbourAddon-1.0.msi (scripts/make-msi.sh).
# Both are the same byte for byte for the same commit, wherever they are
# built: fixed file times and order, no extra attributes, fixed codes.
#   package.sh [OUTPUT_FOLDER]     (default: dist)
#
# Given a key, it first signs KindharbourAddon.exe and KindHarb.exe with
# Authenticode (SHA-256, by osslsigncode), and SHA256SUMS lists the signed
# bytes; the MSI is built from the signed programs and then signed itself
# with the same key and time-stamp servers.  Without one, it packs exactly what it packed before signing
# existed.  Options, in any order around OUTPUT_FOLDER:
#   --pkcs12 FILE --password-file FILE   key and certificate in a PKCS#12 file
#   --pkcs11-module LIB --pkcs11-key URI --pkcs11-cert FILE|URI [--password-file FILE]
#                                        key on a token or HSM (the file holds its PIN)
#   --timestamp URL                      an RFC 3161 time-stamp server; repeated,
#                                        the next is tried when one fails
#   --ca FILE                            check the signatures chain to this CA
#   --url URL                            the address the signatures carry
#   --no-install                         install nothing: only check that the
#                                        build's tools are there, and name the
#                                        package of any that is missing
#                                        (scripts/install-deps.sh, run
#                                        otherwise, needs root)
# For signing services that sign only what they are sent:
#   --extract-data FOLDER                write FOLDER/<program>.data.pem for the
#                                        service to sign, and pack nothing
#   --attach-signatures FOLDER           sign with the FOLDER/<program>.sig.pem it
#                                        returned (with --timestamp, --ca)
#                                        These two make no MSI (none is left
#                                        at OUTPUT_FOLDER): it holds the signed
#                                        programs, so the data to sign for it
#                                        exists only after their round trip.
# A signing failure stops it with the reason; the package is then not at
# OUTPUT_FOLDER, not even an older one.  File names in options are taken
# from the current folder, OUTPUT_FOLDER from the top of the source tree.
set -euo pipefail
# An exported CDPATH makes `cd` print the folder, which would end up in
# the paths below.
unset CDPATH
# Whatever the caller's locale, every comparison goes by bytes.
export LC_ALL=C
here=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/authenticode.sh"

fail() {
  echo "package.sh: $*" >&2
  exit 1
}
needs_value() {  # OPTION COUNT_LEFT
  [ "$2" -ge 2 ] || fail "$1 needs a value"
}

mode=plain
out=
timestamps=()
url=https://donate.kindharbour.org/
pkcs12= password_file= module= key= cert= ca= data_folder= install=1
while [ $# -gt 0 ]; do
  case $1 in
    --pkcs12) needs_value "$1" $#; pkcs12=$(from_here "$2"); shift 2 ;;
    --password-file) needs_value "$1" $#; password_file=$(from_here "$2"); shift 2 ;;
    --pkcs11-module) needs_value "$1" $#; module=$(from_here "$2"); shift 2 ;;
    --pkcs11-key) needs_value "$1" $#; key=$2; shift 2 ;;
    --pkcs11-cert) needs_value "$1" $#
                   case $2 in pkcs11:*) cert=$2 ;; *) cert=$(from_here "$2") ;; esac
                   shift 2 ;;
    --timestamp) needs_value "$1" $#; timestamps+=("$2"); shift 2 ;;
    --ca) needs_value "$1" $#; ca=$(from_here "$2"); shift 2 ;;
    --url) needs_value "$1" $#; url=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    --extract-data) needs_value "$1" $#; data_folder=$(from_here "$2"); mode=extract; shift 2 ;;
    --attach-signatures) needs_value "$1" $#; data_folder=$(from_here "$2"); mode=attach; shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) [ -z "$out" ] || fail "one output folder only, not both $out and $1"
       out=$1; shift ;;
  esac
done
out=${out:-dist}

# Which way of signing the options ask for, and are they complete.
ways=0
[ -n "$pkcs12" ] && { mode=pkcs12; ways=$((ways + 1)); }
[ -n "$module$key$cert" ] && { mode=pkcs11; ways=$((ways + 1)); }
[ -n "$data_folder" ] && ways=$((ways + 1))
[ $ways -le 1 ] || fail "choose one of --pkcs12, --pkcs11-module, --extract-data and --attach-signatures"
# A signing run that fails from here on packs nothing, and an older package
# at the output path would pass for this one's.
if [ "$mode" != plain ] && [ "$mode" != extract ]; then
  case $out in /*) out_folder=$out ;; *) out_folder=$top/$out ;; esac
  rm -f "$out_folder/KindharbourAddon-1.0.zip" "$out_folder/KindharbourAddon-1.0.msi"
fi
if [ "$mode" = extract ] || [ "$mode" = attach ]; then
  # extract-data came with osslsigncode 2.8; Debian 12 itself has 2.5, its
  # backports 2.9.
  version=$(osslsigncode --version 2>/dev/null | sed -n '1s/^osslsigncode \([0-9.]*\).*/\1/p')
  dpkg --compare-versions "${version:-0}" ge 2.8 ||
    fail "--extract-data and --attach-signatures need osslsigncode 2.8 or later, not ${version:-none} (Debian 12: bookworm-backports)"
fi
case $mode in
  pkcs12)
    [ -n "$password_file" ] || fail "--pkcs12 needs --password-file"
    [ -r "$pkcs12" ] || fail "cannot read the PKCS#12 file $pkcs12"
    [ -r "$password_file" ] || fail "cannot read the password file $password_file"
    # The password is read from its file here too, so it is never on a
    # command line; openssl says no more than osslsigncode would.  A file
    # exported by an older Windows is encrypted with RC2-40, which OpenSSL 3
    # reads only with its legacy provider (osslsigncode loads that itself).
    openssl pkcs12 -in "$pkcs12" -passin "file:$password_file" -noout 2>/dev/null ||
      openssl pkcs12 -legacy -in "$pkcs12" -passin "file:$password_file" -noout 2>/dev/null ||
      fail "the password in $password_file does not open $pkcs12 (or it is no PKCS#12 file)"
    key_args=(-pkcs12 "$pkcs12" -readpass "$password_file") ;;
  pkcs11)
    [ -n "$module" ] && [ -n "$key" ] && [ -n "$cert" ] ||
      fail "a key on a token needs --pkcs11-module, --pkcs11-key and --pkcs11-cert"
    [ -r "$module" ] || fail "cannot read the PKCS#11 module $module"
    key_args=(-pkcs11module "$module" -key "$key")
    case $cert in
      pkcs11:*) key_args+=(-pkcs11cert "$cert") ;;
      *) [ -r "$cert" ] || fail "cannot read the certificate $cert"
         key_args+=(-certs "$cert") ;;
    esac
    if [ -n "$password_file" ]; then
      [ -r "$password_file" ] || fail "cannot read the PIN file $password_file"
      key_args+=(-readpass "$password_file")
    fi ;;
  extract)
    [ -z "$password_file$ca" ] && [ ${#timestamps[@]} = 0 ] ||
      fail "--extract-data takes no key, password, CA or time-stamp server" ;;
  attach)
    [ -z "$password_file" ] || fail "--attach-signatures takes no password" ;;
  plain)
    [ -z "$password_file$ca" ] && [ ${#timestamps[@]} = 0 ] ||
      fail "--password-file, --ca and --timestamp need a key: --pkcs12 or --pkcs11-module" ;;
esac
[ -z "$ca" ] || [ -r "$ca" ] || fail "cannot read the CA file $ca"

# sign_with_key WHAT IN OUT DESCRIPTION: signs IN into OUT with the key and
# the time-stamp servers; WHAT names it in the reason of a failure.
sign_with_key() {
  local what=$1 in=$2 out=$3 description=$4 server log="$signing/log" ts_args=()
  for server in "${timestamps[@]}"; do ts_args+=(-ts "$server"); done
  if ! osslsigncode sign "${key_args[@]}" -h sha256 -n "$description" -i "$url" \
       "${ts_args[@]}" -in "$in" -out "$out" > "$log" 2>&1; then
    if grep -q 'timestamping failed' "$log"; then
      fail "cannot sign $what: no time-stamp server gave a time stamp (tried ${timestamps[*]}):"$'\n'"$(osslsigncode_reason "$log")"
    fi
    fail "cannot sign $what:"$'\n'"$(osslsigncode_reason "$log")"
  fi
}

# check_signer WHAT SIGNED: the signer's certificate, taken from SIGNED into
# $signing/signer.pem, may sign code and is valid now, and with a CA file
# the signature of SIGNED verifies against it.
check_signer() {
  local what=$1 signed=$2 log="$signing/log" reason
  reason=$(check_code_signing_usage "$signing/signer.pem") || fail "refused: $reason"
  reason=$(check_valid_now "$signing/signer.pem") || fail "refused: $reason"
  if [ -n "$ca" ] && ! osslsigncode verify -CAfile "$ca" -TSA-CAfile "$signing/tsa-ca.pem" \
       -in "$signed" > "$log" 2>&1; then
    fail "the signature of $what does not verify against $ca:"$'\n'"$(osslsigncode_reason "$log")"
  fi
}

# Signs the programs in $staging into $signing, checks every signature, and
# only then puts the signed programs in place of the unsigned ones.
sign_programs() {
  local program server log="$signing/log" signed ts_args=() verify_args=()
  for server in "${timestamps[@]}"; do ts_args+=(-ts "$server"); done
  if [ -n "$ca" ]; then
    # A time-stamp authority is often a public one, even for an internal CA.
    cat "$ca" > "$signing/tsa-ca.pem"
    [ ! -r /etc/ssl/certs/ca-certificates.crt ] || cat /etc/ssl/certs/ca-certificates.crt >> "$signing/tsa-ca.pem"
    verify_args=(-CAfile "$ca" -TSA-CAfile "$signing/tsa-ca.pem")
  fi
  for program in "${signed_programs[@]}"; do
    signed="$signing/$program"
    if [ "$mode" = attach ]; then
      [ -r "$data_folder/$program.sig.pem" ] || fail "no signature $data_folder/$program.sig.pem for $program"
      osslsigncode attach-signature -sigin "$data_folder/$program.sig.pem" -h sha256 "${verify_args[@]}" \
        -in "$staging/$program" -out "$signed" > "$log" 2>&1 ||
        fail "the signature $data_folder/$program.sig.pem is not one of $program, or does not verify:"$'\n'"$(osslsigncode_reason "$log")"
      if [ ${#ts_args[@]} -gt 0 ]; then
        osslsigncode add "${ts_args[@]}" -h sha256 -in "$signed" -out "$signed.stamped" > "$log" 2>&1 ||
          fail "no time-stamp server gave $program a time stamp (tried ${timestamps[*]}):"$'\n'"$(osslsigncode_reason "$log")"
        mv "$signed.stamped" "$signed"
      fi
    else
      sign_with_key "$program" "$staging/$program" "$signed" "${signed_description[$program]}"
    fi
    program_signature "$signed" "$signing/signature.der" &&
      signer_certificate "$signing/signature.der" "$signing/signer.pem" ||
      fail "$program carries no signature after signing, or its certificates hold none of its signer"
    check_signer "$program" "$signed"
  done
  for program in "${signed_programs[@]}"; do
    mv "$signing/$program" "$staging/$program"
  done
  if [ ${#timestamps[@]} = 0 ]; then
    echo "package.sh: signed without a time stamp: the signatures expire with the certificate," \
         "on $(openssl x509 -in "$signing/signer.pem" -noout -enddate | sed 's/^notAfter=//')" >&2
  fi
}

# Signs the MSI $1 in place, with the key, time-stamp servers and checks of
# the programs' signatures.  osslsigncode signs the package's streams (its
# DigitalSignature stream holds the PKCS#7 signature) and writes the
# compound file anew.
sign_msi() {
  local msi=$1 log="$signing/log"
  sign_with_key "the MSI" "$msi" "$signing/package.msi" "Kindharbour Add-on"
  # extract-signature writes no file that exists already.
  rm -f "$signing/msi-signature.der" "$signing/signer.pem"
  osslsigncode extract-signature -in "$signing/package.msi" -out "$signing/msi-signature.der" > "$log" 2>&1 &&
    signer_certificate "$signing/msi-signature.der" "$signing/signer.pem" ||
    fail "the MSI carries no signature after signing, or its certificates hold none of its signer"
  check_signer "the MSI" "$signing/package.msi"
  mv "$signing/package.msi" "$msi"
}

# The toolchain that built the programs, as BUILDINFO records it: another
# release of the compiler or the linker can give other bytes from the same
# source, and whoever rebuilds the package to compare needs to know.  The
# build's own flags as CMake generated them, this tree's folders left out
# (and with them CMake's quotes around a folder's name with a blank).
toolchain_note() {
  local target program flags folder
  echo "The toolchain that built KindharbourAddon.exe and KindHarb.exe of this package:"
  toolchain_versions
  for target in installer/KindharbourAddon launcher/KindHarb; do
    program=${target#*/}.exe
    flags=$(sed -n 's/^CXX_FLAGS = //p' "build/i686/${target%/*}/CMakeFiles/${target#*/}.dir/flags.make")
    for folder in "$top" "$(pwd -P)"; do
      flags=${flags//"$folder/build/i686"/<build>}
      flags=${flags//"$folder"/<source>}
    done
    # CMake quotes a flag that holds a blank (a folder with one in its
    # name); with the folders left out, the flag is the same either way.
    flags=$(sed 's/"\([^" ]*\)"/\1/g' <<< "$flags")
    echo "$program compile flags: $flags"
    echo "$program link flags: $(awk 'NR == FNR && /^[^ ]*g\+\+/ { for (i = 2; i <= NF; i++) if ($i ~ /^-/ && $i != "-o" && $i !~ /^-Wl,--(out-implib|whole-archive|no-whole-archive)/) printf "%s%s", (n++ ? " " : ""), $i }' \
      "build/i686/${target%/*}/CMakeFiles/${target#*/}.dir/link.txt")"
  done
}

cd "$top"
if [ $install = 1 ]; then
  scripts/install-deps.sh
else
  missing=$(missing_tools cmake=cmake make=make i686-w64-mingw32-gcc-win32=gcc-mingw-w64-i686-win32 \
    i686-w64-mingw32-g++-win32=g++-mingw-w64-i686-win32 i686-w64-mingw32-windres=binutils-mingw-w64-i686 zip=zip \
    wixl=wixl msibuild=msitools faketime=faketime python3=python3)
  [ -z "$missing" ] || fail "$missing"
fi
cmake -S . -B build/i686 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686-release.cmake" >/dev/null
cmake --build build/i686 -j"$(nproc)"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp build/i686/installer/KindharbourAddon.exe build/i686/launcher/KindHarb.exe \
   deploy/Kindharbour.bmp "$staging/"
files=(KindharbourAddon.exe KindHarb.exe Kindharbour.bmp BUILDINFO)
toolchain_note > "$staging/BUILDINFO"

if [ "$mode" = extract ]; then
  mkdir -p "$data_folder"
  for program in "${signed_programs[@]}"; do
    osslsigncode extract-data -h sha256 -pem -in "$staging/$program" \
      -out "$staging/$program.data.pem" > "$staging/log" 2>&1 ||
      fail "cannot take the data to sign from $program:"$'\n'"$(osslsigncode_reason "$staging/log")"
    mv "$staging/$program.data.pem" "$data_folder/"
    echo "$data_folder/$program.data.pem"
  done
  exit 0
fi

if [ "$mode" != plain ]; then
  signing=$(mktemp -d)
  trap 'rm -rf "$staging" "$signing"' EXIT
  sign_programs
fi

# The MSI of the very programs the zip holds, with the custom actions
# that run the installer.
msi_files=$(mktemp -d)
trap 'rm -rf "$staging" "${signing:-}" "$msi_files"' EXIT
cp "$staging/KindharbourAddon.exe" "$staging/KindHarb.exe" "$staging/Kindharbour.bmp" \
   build/i686/msi/KindharbourActions.dll "$msi_files/"
# (Started by bash: verify-release.sh builds in a copy under TMPDIR, which
# may be mounted noexec.)
bash scripts/make-msi.sh "$msi_files" "$msi_files/KindharbourAddon-1.0.msi"
case $mode in
  pkcs12|pkcs11) sign_msi "$msi_files/KindharbourAddon-1.0.msi" ;;
esac

(cd "$staging" && sha256sum "${files[@]}" > SHA256SUMS)
mkdir -p "$out"
zip_path="$(cd "$out" && pwd)/KindharbourAddon-1.0.zip"
msi_path="$(cd "$out" && pwd)/KindharbourAddon-1.0.msi"
pack_package "$staging" "$zip_path" "${files[@]}" SHA256SUMS
if [ "$mode" = attach ]; then
  echo "package.sh: no MSI: its signature cannot come through --attach-signatures (the zip is signed)" >&2
else
  cp "$msi_files/KindharbourAddon-1.0.msi" "$msi_path"
fi
echo "$zip_path"
[ "$mode" = attach ] || echo "$msi_path"
(cd "$staging" && cat SHA256SUMS)
