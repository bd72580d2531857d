#!/bin/bash
# The signed programs still run: a signature appended to a program must not
# change how Windows loads it.  Runs a smoke subset of the end-to-end tests
# of the shipped programs against the signed bytes of a package, under the
# 32-bit Wine: the launcher's consent dialog and its "Yes", the installer's
# usage, and a whole deployment (install, status, remove, status) that
# copies the signed launcher into the host's software folder.
#   run-signed.sh PACKAGE_ZIP WINE32_FOLDER E2E_TREE WORK_FOLDER
# E2E_TREE is the i686 end-to-end tree (build/i686-e2e): its test programs
# are copied to WORK_FOLDER beside the package's programs, laid out as the
# tests look for them, and they run in its prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
wine32=$2
tree=$(cd "$3" && pwd)
mkdir -p "$4"
work=$(cd "$4" && pwd)
rm -rf "${work:?}"/*

mkdir -p "$work/launcher" "$work/installer" "$work/tests/e2e"
unzip -q -o -d "$work/launcher" "$package" KindHarb.exe
unzip -q -o -d "$work/installer" "$package" KindharbourAddon.exe
cp "$tree"/tests/e2e/*.exe "$tree"/tests/e2e/*.dll "$tree"/tests/e2e/Kindharbour.bmp "$work/tests/e2e/"

"$top/tests/package/check-shipped.sh" "$package" "$work/launcher/KindHarb.exe" "$work/installer/KindharbourAddon.exe"
for program in "$work/launcher/KindHarb.exe" "$work/installer/KindharbourAddon.exe"; do
  osslsigncode extract-signature -in "$program" -out "$work/signature.der" >/dev/null 2>&1 ||
    { echo "not signed: $(basename "$program")"; exit 1; }
  rm -f "$work/signature.der"
done

cd "$top"
# Each pattern must name a test, and every test it names must run: a filter
# that matched nothing would pass without running a signed program.
tests/wine/wine-session.sh --wine32 "$wine32" "$tree/wineprefix" -- bash -c '
  set -euo pipefail
  source "$1"
  tests=$2
  gtest_run "LauncherTest.ConsentDialogShowsItsTextsButtonsAndLogo:*YesAnswerTest*" \
    "$WINELOADER" "$tests/e2e_launcher.exe"
  gtest_run "InstallerCommandLineTest.UsageIsPrinted:*DeploymentTest*" \
    "$WINELOADER" "$tests/e2e_installer_command_line.exe"
' run-signed.sh "$top/tests/e2e/gtest-stage.sh" "$work/tests/e2e"
