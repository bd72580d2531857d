#!/bin/bash
# Runs TEST_PROGRAM's cases under the code pages they are written for: Wine
# takes a process's ANSI code page from its Unix locale (LC_CTYPE) and the
# user's locale, which the threads start with, from LC_MESSAGES, so each run
# starts the test program (and, through it, the programs under test) with
# those of its languages.  The machines carry only the C locales, without
# which Wine still reports the code page but turns non-ASCII file names
# into errors: the locales are built with localedef, once, into a folder of
# the build tree, and LOCPATH points there.  Runs inside wine-session.sh
# (WINEPREFIX and WINELOADER set).  KH_CODE_PAGE_STAGE tells the cases that
# their locale was chosen for them: a wrong code page is then a failure, not
# a case for another system locale.
#   code-pages.sh TEST_PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/gtest-stage.sh"
locales=$(cd "$(dirname "$program")" && pwd)/locales

# make_locale LANGUAGE: LANGUAGE.UTF-8 in $locales, unless it is there.
make_locale() {
  local name=$1.UTF-8
  [ -e "$locales/$name/LC_CTYPE" ] && return
  if [ ! -e "/usr/share/i18n/locales/$1" ] || ! command -v localedef >/dev/null; then
    echo "localedef or its data for $1 is missing (Debian: locales): the code page cases cannot run"
    exit 1
  fi
  mkdir -p "$locales"
  # Built aside and moved in whole: a run stopped half-way leaves nothing
  # that looks finished.
  local new
  new=$(mktemp -d "$locales/.new.XXXXXX")
  localedef -i "$1" -f UTF-8 "$new/$name"
  [ -e "$new/$name/LC_CTYPE" ] || { echo "localedef made no $name"; exit 1; }
  rm -rf "${locales:?}/$name"
  mv "$new/$name" "$locales/$name"
  rmdir "$new"
}

# run FILTER CTYPE MESSAGES: the cases FILTER/* with the ANSI code page of
# the language CTYPE (LC_CTYPE: the system's locale, for Wine) and the
# thread's code page of the language MESSAGES (LC_MESSAGES: the user's).
rc=0
run() {
  make_locale "$2"
  make_locale "$3"
  gtest_run "$1/*" env -u LC_ALL KH_CODE_PAGE_STAGE=1 LOCPATH="$locales" LC_CTYPE="$2.UTF-8" LC_MESSAGES="$3.UTF-8" \
    "$WINELOADER" "$program" || rc=1
}
run CodePage932 ja_JP ja_JP
run CodePage1251 ru_RU ru_RU
run ThreadCodePage932 ru_RU ja_JP
exit $rc
