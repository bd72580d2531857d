#!/bin/bash
# Runs TEST_PROGRAM's cases under the ANSI code pages they are written for:
# Wine takes a process's ANSI code page from its Unix locale, so each run
# starts the test program (and, through it, the programs under test) with
# LC_ALL of that language.  The machines carry only the C locales, without
# which Wine still reports the code page but turns non-ASCII file names
# into errors: the locales are built with localedef, once, into a folder of
# the build tree, and LOCPATH points there.  Runs inside wine-session.sh
# (WINEPREFIX and WINELOADER set).
#   code-pages.sh TEST_PROGRAM
set -euo pipefail
program=$1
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

rc=0
for language_and_code_page in ja_JP:932 ru_RU:1251; do
  language=${language_and_code_page%:*}
  code_page=${language_and_code_page#*:}
  make_locale "$language"
  LOCPATH=$locales LC_ALL=$language.UTF-8 \
    "$WINELOADER" "$program" --gtest_filter="CodePage$code_page/*" || rc=1
done
exit $rc
