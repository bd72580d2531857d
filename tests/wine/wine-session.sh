#!/bin/bash
# Runs one command inside a Wine session of its own: a private Xvfb display,
# the given prefix (created and prepared on first use) and a wineserver that
# lives for the whole run, so that the Windows programs the command starts
# share one server, one registry and one virtual desktop.
#
#   wine-session.sh [--wine32 FOLDER] PREFIX_DIR -- COMMAND [ARGS...]
#
# For example, from a build folder configured with
# -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64:
#
#   tests/wine/wine-session.sh build/wineprefix -- ctest --test-dir build
#
# With --wine32 FOLDER (made by scripts/prepare-wine32.sh), the session is
# 32-bit: Wine's 32-bit loader from FOLDER/sysroot, emulated by qemu-i386,
# served by the 64-bit wineserver, in a 32-bit prefix (WINEARCH=win32 from
# the first start on).  COMMAND finds the loader in $WINELOADER.
#
# With KH_WINE_DISPLAY=existing, the windows open on the caller's $DISPLAY
# instead of a private Xvfb.
#
# Exits with COMMAND's exit code.  The Xvfb and the wineserver started here
# are stopped on every way out, including failures and interrupts.
#
# WINE64 and WINESERVER may name other Wine binaries; the defaults are
# Debian's wine64 package (there is no 32-bit loader on these machines, and
# the plain "wine" wrapper would pick one if it existed).
#
# Everything runs from main, called on the last line: bash reads a script
# as it goes, and a script edited while it runs would otherwise go astray.
set -euo pipefail

# Bump the number when prepare_prefix changes, so that existing prefixes
# are prepared again.
readonly STAMP_NAME=.e2e-prepared-1

xvfb_pid=
server_started=
command_pid=
work=

usage() {
  echo "usage: $0 [--wine32 FOLDER] PREFIX_DIR -- COMMAND [ARGS...]" >&2
  exit 2
}

# The 32-bit loader runs emulated: qemu-i386 (binfmt_misc) takes its
# libraries from the sysroot.  The 64-bit server serves 32-bit processes and
# runs at native speed.
use_wine32() {
  local sysroot
  sysroot=$(cd "$1" && pwd -P)/sysroot
  [ -d "$sysroot" ] || { echo "$0: no 32-bit Wine in $1 (scripts/prepare-wine32.sh)" >&2; exit 2; }
  WINE64=$sysroot/usr/lib/wine/wine
  WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
  export QEMU_LD_PREFIX=$sysroot WINEARCH=win32
}

find_wine() {
  WINE64=${WINE64:-/usr/lib/wine/wine64}
  [ -x "$WINE64" ] || { echo "$0: no Wine loader at $WINE64" >&2; exit 2; }
  if [ -z "${WINESERVER:-}" ]; then
    if [ -x "$(dirname "$WINE64")/wineserver64" ]; then
      WINESERVER=$(dirname "$WINE64")/wineserver64
    else
      WINESERVER=$(command -v wineserver) || { echo "$0: no wineserver found" >&2; exit 2; }
    fi
  fi
  command -v Xvfb >/dev/null || { echo "$0: Xvfb is not installed" >&2; exit 2; }
}

# Waits up to the given number of tenths of a second for a child to end.
wait_briefly() {
  local pid=$1 tenths=$2
  while kill -0 "$pid" 2>/dev/null && [ "$tenths" -gt 0 ]; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  ! kill -0 "$pid" 2>/dev/null
}

stop_session() {
  local rc=$?
  # A second interrupt must not cut the clean-up short; every step below
  # is bounded.
  trap '' INT TERM HUP
  trap - EXIT
  if [ -n "$command_pid" ] && kill -0 "$command_pid" 2>/dev/null; then
    kill -TERM "$command_pid" 2>/dev/null || true
    wait_briefly "$command_pid" 100 || kill -KILL "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server_started" ]; then
    # Ends the prefix's Windows processes too, and returns once the server
    # has saved the registry and gone.  (Where init does not reap orphans,
    # it waits about 2 s for the server's zombie.)
    "$WINESERVER" -k 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait_briefly "$xvfb_pid" 50 || kill -KILL "$xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$work" ] || rm -rf "$work"
  exit "$rc"
}

# Xvfb picks a free display number itself and writes it to the given file
# descriptor once it accepts connections: no guessing of numbers, no race
# with other sessions, no polling of the X server.
start_xvfb() {
  local number_file="$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$number_file" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local tenths=100
  until grep -q '^[0-9][0-9]*$' "$number_file" 2>/dev/null; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "$0: Xvfb did not start:" >&2
      cat "$work/xvfb.log" >&2
      xvfb_pid=
      exit 1
    fi
    if [ "$tenths" -eq 0 ]; then
      echo "$0: Xvfb gave no display number within 10 s" >&2
      exit 1
    fi
    sleep 0.1
    tenths=$((tenths - 1))
  done
  DISPLAY=:$(cat "$number_file")
}

# One persistent server for the whole run: the programs of a test run start
# quickly one after another and see one registry and one desktop.  The
# server puts itself in the background once it accepts connections.
start_server() {
  if ! "$WINESERVER" -p; then
    echo "$0: could not start a wineserver for $WINEPREFIX; if one is left" \
      "from an earlier session, stop it with:" \
      "WINEPREFIX=$WINEPREFIX $WINESERVER -k" >&2
    exit 1
  fi
  server_started=1
}

# Settings every test run relies on, made once per prefix, before the
# session's persistent server starts.  Called in a condition, where "set -e"
# does not act: every step checks for itself.
prepare_prefix() {
  echo "wine-session: preparing Wine prefix $WINEPREFIX"
  # winemenubuilder would write menu entries and file associations into the
  # Linux user's home folder while the prefix is created.
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" \
    "$WINE64" wineboot.exe -i || return
  # wineboot returns while the programs it started still set up the prefix;
  # reg.exe started beside them has failed ("ShellExecuteEx failed:
  # Internal error").  The server ends once they all have.
  timeout 300 "$WINESERVER" -w || return
  local reg=("$WINE64" reg.exe add)
  "${reg[@]}" 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f || return
  # A virtual desktop: without a window manager Wine otherwise waits 2-4 s
  # for the X server whenever a top-level window hides or closes.
  "${reg[@]}" 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f || return
  "${reg[@]}" 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f || return
  # A program under test that crashes ends at once instead of waiting in
  # Wine's crash dialog until a test times out.
  "${reg[@]}" 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || return
  # The registry is on disk once the server has gone.
  timeout 300 "$WINESERVER" -w || return
  touch "$WINEPREFIX/$STAMP_NAME"
}

# What Wine keeps in a prefix folder, removed for a second attempt (the
# folder itself may hold other things of the caller's).
clear_prefix() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"/{drive_c,dosdevices,system.reg,user.reg,userdef.reg,.update-timestamp,wineserver}
}

# A preparation that failed by chance is tried once more from a clean folder.
prepare_prefix_twice() {
  local attempt
  for attempt in 1 2; do
    if prepare_prefix >"$work/prepare.log" 2>&1; then
      return
    fi
    echo "$0: preparing the prefix failed (attempt $attempt):" >&2
    cat "$work/prepare.log" >&2
    clear_prefix
  done
  exit 1
}

main() {
  if [ "${1:-}" = --wine32 ]; then
    [ $# -ge 2 ] || usage
    use_wine32 "$2"
    shift 2
  fi
  [ $# -ge 3 ] && [ "$2" = "--" ] || usage
  local prefix_arg=$1
  shift 2
  find_wine

  trap stop_session EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  work=$(mktemp -d)

  mkdir -p "$prefix_arg"
  # Wine wants an absolute prefix path.
  WINEPREFIX=$(cd "$prefix_arg" && pwd -P)

  # KH_WINE_DISPLAY=existing keeps the caller's display, for a person to
  # watch and click (scripts/demo.sh); otherwise a private Xvfb.
  if [ "${KH_WINE_DISPLAY:-}" != existing ]; then
    start_xvfb
  fi
  export DISPLAY WINEPREFIX WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER="$WINE64" WINESERVER

  if [ ! -e "$WINEPREFIX/$STAMP_NAME" ]; then
    # A server of our own from the first start on, so that the exit trap
    # stops whatever a failed preparation leaves behind.
    server_started=1
    prepare_prefix_twice
  fi
  start_server

  # Wine's background processes (services.exe, winedevice.exe, ...) start
  # with the first Windows program and live as long as the server.  Started
  # here, they do not hold the command's output open: ctest, for one, waits
  # until a test's output pipe is closed by every process that inherited it.
  "$WINE64" wineboot.exe </dev/null >"$work/boot.log" 2>&1 || {
    echo "$0: starting Wine's background processes failed:" >&2
    cat "$work/boot.log" >&2
    exit 1
  }

  # In the background, so that a signal reaches the trap at once instead of
  # after the command has finished; stdin is passed on explicitly because a
  # background command would otherwise read from /dev/null.
  "$@" <&0 &
  command_pid=$!
  local rc=0
  wait "$command_pid" || rc=$?
  command_pid=
  exit "$rc"
}

main "$@"
