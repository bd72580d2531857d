#!/bin/bash
# Runs TEST_PROGRAM with a second drive letter, T:, that leads to the
# host's folder C:\Tessaly: a link in the prefix's dosdevices folder, made
# on the Linux side before the program starts and taken away on every way
# out (Wine's DefineDosDevice does not reach its file names).  The program
# finds the letter in KH_SECOND_DRIVE.  Runs inside wine-session.sh
# (WINEPREFIX and WINELOADER set).
#   second-drive.sh TEST_PROGRAM
# With KH_LINUX_SIDE_ONLY=1 only the cases that need the drive run: the
# test kit runs the others on the same programs (scripts/test.sh's i686
# lanes).
set -euo pipefail
program=$1
source "$(dirname "$0")/gtest-stage.sh"
link="$WINEPREFIX/dosdevices/t:"

if [ -e "$link" ] || [ -L "$link" ]; then
  echo "$link is there already: T: would not be the test's second drive" >&2
  exit 1
fi
ln -s ../drive_c/Tessaly "$link"
trap 'rm -f "$link"' EXIT
# The cases that use KH_SECOND_DRIVE (a pattern that names none fails).
uses_drive='*.OneDocumentSpeltThreeWaysIsSharedByItsUsers'
filter='*'
[ "${KH_LINUX_SIDE_ONLY:-}" != 1 ] || filter=$uses_drive
gtest_run "$filter" env KH_SECOND_DRIVE=T: "$WINELOADER" "$program"
