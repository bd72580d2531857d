#!/bin/bash
# Builds the add-on's Windows Installer package from msi/KindharbourAddon.wxs
# with wixl, the same byte for byte for the same inputs.
#   make-msi.sh FILES_FOLDER OUTPUT.msi [--platform x86|x64] [--version X.Y.Z]
# FILES_FOLDER holds KindharbourAddon.exe, KindHarb.exe, Kindharbour.bmp and
# KindharbourActions.dll (the custom actions).  Defaults: x86 (the shipped
# package), version 1.0.0.  The end-to-end tests build an x64 twin and a
# later version with the options.
#
# What would make two builds differ, and how it is fixed here:
#   - the product code: derived from the version and the platform, so that
#     every build of one version is the same product;
#   - the package code (the summary's revision number), which wixl makes up
#     at random: set afterwards, derived from every input, so that a package
#     with other contents has another code, as Windows Installer expects;
#   - the files' times in the cabinet: fixed, as in the zip;
#   - the summary's Created and Last Saved times, which wixl and msibuild
#     take from the clock: both run under faketime at that same fixed time.
set -euo pipefail
export LC_ALL=C
unset CDPATH
top=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "make-msi.sh: $*" >&2
  exit 1
}

platform=x86 version=1.0.0 files= out=
while [ $# -gt 0 ]; do
  case $1 in
    --platform) [ $# -ge 2 ] || fail "--platform needs a value"; platform=$2; shift 2 ;;
    --version) [ $# -ge 2 ] || fail "--version needs a value"; version=$2; shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) if [ -z "$files" ]; then files=$1; elif [ -z "$out" ]; then out=$1; else fail "too many arguments"; fi
       shift ;;
  esac
done
[ -n "$files" ] && [ -n "$out" ] || fail "usage: make-msi.sh FILES_FOLDER OUTPUT.msi [--platform x86|x64] [--version X.Y.Z]"
case $platform in
  x86) program_files=ProgramFilesFolder win64=no ;;
  x64) program_files=ProgramFiles64Folder win64=yes ;;
  *) fail "no platform $platform (x86 or x64)" ;;
esac
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "a version is three numbers, not $version"
for tool in wixl:wixl msibuild:msitools faketime:faketime python3:python3; do
  command -v "${tool%%:*}" >/dev/null || fail "no ${tool%%:*} (Debian package ${tool#*:}: scripts/install-deps.sh)"
done

# The package's one fixed time, the zip's own (scripts/authenticode.sh).
fixed_time="2026-01-01 00:00:00"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in KindharbourAddon.exe KindHarb.exe Kindharbour.bmp KindharbourActions.dll; do
  [ -r "$files/$file" ] || fail "no $file in $files"
  cp "$files/$file" "$work/"
done
cp "$top/installer/res/KindharbourAddon.ico" "$top/msi/KindharbourAddon.wxs" "$work/"
(cd "$work" && TZ=UTC touch -d "$fixed_time" ./* && chmod 644 ./*)

# Name-based (version 5) UUIDs in a namespace of this package's own.
uuid() {  # NAME
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID("9b6f2a51-3c0e-5d7a-8f41-6e2d0c9a7b13"), sys.argv[1])).upper())' "$1"
}
product_code=$(uuid "product $version $platform")
inputs=$(cd "$work" && sha256sum KindharbourAddon.exe KindHarb.exe Kindharbour.bmp KindharbourActions.dll \
  KindharbourAddon.ico KindharbourAddon.wxs | sha256sum | cut -d' ' -f1)
package_code=$(uuid "package $version $platform $inputs")

cd "$work"
TZ=UTC faketime -f "$fixed_time" wixl -a "$platform" -o package.msi \
  -D Version="$version" -D ProductCode="$product_code" -D ProgramFiles="$program_files" -D Win64="$win64" \
  -D Files=. -D Icon=KindharbourAddon.ico \
  -D ComponentInstaller="$(uuid "component KindharbourAddon.exe $platform")" \
  -D ComponentLauncher="$(uuid "component KindHarb.exe $platform")" \
  -D ComponentPicture="$(uuid "component Kindharbour.bmp $platform")" \
  KindharbourAddon.wxs > wixl.log 2>&1 || fail "wixl failed:"$'\n'"$(cat wixl.log)"
# What wixl leaves out: the programs' file versions (Windows Installer's
# rules for replacing a file go by them), and KHLOG among the properties a
# deployment may pass to the installation's server side.
file_version() {  # PROGRAM: the FileVersion of its VS_FIXEDFILEINFO
  python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", data, at + 8)
print(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}" if at >= 0 else "")' "$1"
}
queries=("UPDATE Property SET Value = 'OLDERFOUND;NEWERFOUND;KHLOG' WHERE Property = 'SecureCustomProperties'")
for program in KindharbourAddon.exe KindHarb.exe; do
  file_version=$(file_version "$program")
  [ -n "$file_version" ] || fail "$program has no version resource"
  queries+=("UPDATE File SET Version = '$file_version' WHERE File = '$program'")
done
for query in "${queries[@]}"; do
  msibuild package.msi -q "$query" > msibuild.log 2>&1 || fail "msibuild failed on $query:"$'\n'"$(cat msibuild.log)"
done
TZ=UTC faketime -f "$fixed_time" msibuild package.msi \
  -s "Kindharbour Add-on" "Vantorelle" "$([ "$platform" = x64 ] && echo x64 || echo Intel);1033" "{$package_code}" \
  > msibuild.log 2>&1 || fail "msibuild failed:"$'\n'"$(cat msibuild.log)"
cd - >/dev/null
mkdir -p "$(dirname "$out")"
cp "$work/package.msi" "$out"
