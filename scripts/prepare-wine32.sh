#!/bin/bash
# Prepares the runtime for the shipped 32-bit programs under Wine, on this
# 64-bit-only kernel: Wine's 32-bit half runs emulated by qemu-i386.  Run as
# root.  Everything lands in one folder of the build, reused by later runs:
#
#   FOLDER/qemu      qemu-user from bookworm-backports (10.x; Debian 12's
#                    own 7.2 takes minutes per prefix and then fails)
#   FOLDER/sysroot   Wine's i386 packages and their libraries, unpacked
#   FOLDER/debs      the downloaded packages
#
# Nothing on the system changes: the packages come through a private apt
# configuration (its own lists and cache, i386 named only in its options),
# are unpacked with dpkg-deb and never installed, and the i386 dpkg
# architecture is never enabled.  What the packages' install scripts would
# have done is done inside the sysroot.
#
# Each run also checks the binfmt_misc registration of qemu-i386 for i386
# ELF files (the kernel forgets it at reboot) and makes it when missing or
# stale.  The F flag opens the emulator once at registration, so that it is
# found from inside any mount namespace and whatever the caller's paths.
#
#   prepare-wine32.sh [FOLDER]      (default: build/wine32)
#
# Then run the 32-bit loader FOLDER/sysroot/usr/lib/wine/wine with
# QEMU_LD_PREFIX=FOLDER/sysroot, WINEARCH=win32 and the 64-bit wineserver
# (tests/wine/wine-session.sh --arch i686 sets all of it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mkdir -p "${1:-build/wine32}"
folder=$(cd "${1:-build/wine32}" && pwd -P)

# Bump when the contents change, so that existing folders are made again.
readonly STAMP=.ready-1
readonly BINFMT=/proc/sys/fs/binfmt_misc
readonly ENTRY=kindharbour-qemu-i386
readonly MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
readonly MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
# Wine's 32-bit half with the X libraries it loads at run time (dlopen, so
# not among the package's dependencies).
readonly WINE32_PACKAGES=(libxrender1:i386 libxi6:i386 libxrandr2:i386 libxinerama1:i386
  libxcursor1:i386 libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386)

say() { echo "prepare-wine32: $*"; }
fail() { echo "prepare-wine32: $*" >&2; exit 1; }

# The archive addresses this machine's apt already uses, with the same
# suites, plus the backports suite for the emulator.
write_sources() {
  local keyring sites site release
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local opt=""
  [ -e "$keyring" ] && opt="[signed-by=$keyring] "
  sites=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' | sort -u)
  [ -n "$sites" ] || sites="http://deb.debian.org/debian $codename"
  while read -r site release; do
    echo "deb ${opt}$site $release main"
  done <<< "$sites"
  site=$(awk -v c="$codename" '$2 == c { print $1; exit }' <<< "$sites")
  echo "deb ${opt}${site:-http://deb.debian.org/debian} $codename-backports main"
}

fetch() {
  local apt="$folder/apt"
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$folder/debs"
  write_sources > "$apt/sources.list"
  local opts=(-q -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
    -o APT::Architectures::=amd64 -o APT::Architectures::=i386
    -o APT::Sandbox::User=root)
  say "reading the package lists (amd64 and i386, private)"
  apt-get "${opts[@]}" update >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; fail "apt-get update failed"; }

  # The 32-bit half must be the same Wine as the installed 64-bit one: the
  # 32-bit loader talks to the 64-bit wineserver.
  local wine_version
  wine_version=$(dpkg-query -W -f='${Version}' wine64) || fail "wine64 is not installed"
  local plan
  plan=$(apt-get "${opts[@]}" install -s --no-install-recommends \
    "wine32:i386=$wine_version" "libwine:i386=$wine_version" "${WINE32_PACKAGES[@]}") \
    || fail "apt cannot resolve Wine's i386 packages"
  # "Inst NAME[:ARCH] [OLD] (VERSION SUITES [ARCH])".  The i386 packages
  # and new architecture-independent ones make the sysroot; the rest would
  # be upgrades of this system's own packages (Multi-Arch pairs), not used.
  local wanted
  wanted=$(awk '$1 == "Inst" && match($0, /\[[a-z0-9]+\]\)/) {
      arch = substr($0, RSTART + 1, RLENGTH - 3)
      upgrade = ($3 ~ /^\[/)
      v = upgrade ? $4 : $3; sub(/^\(/, "", v)
      n = $2; sub(/:.*/, "", n)
      if (arch == "i386" || (arch == "all" && !upgrade)) print n (arch == "all" ? "" : ":" arch) "=" v }' <<< "$plan")
  [ -n "$wanted" ] || fail "no i386 packages planned:"$'\n'"$plan"
  say "downloading $(wc -l <<< "$wanted") i386 packages and qemu-user from backports"
  (cd "$folder/debs" && apt-get "${opts[@]}" download $wanted "qemu-user:amd64/$codename-backports" \
     >"$apt/download.log" 2>&1) || { cat "$apt/download.log" >&2; fail "apt-get download failed"; }
  printf '%s\n' $wanted > "$folder/debs/wanted"
}

unpack() {
  local sysroot="$folder/sysroot.new" qemu="$folder/qemu.new" deb name f version
  rm -rf "$sysroot" "$qemu"
  mkdir -p "$sysroot" "$qemu"
  local qemu_deb
  qemu_deb=$(ls "$folder"/debs/qemu-user_*_amd64.deb | tail -n 1)
  case "$(dpkg-deb -f "$qemu_deb" Version)" in
    1:1[0-9].*) ;;
    *) fail "$qemu_deb is older than 10.0" ;;
  esac
  # The one emulator needed, of the package's dozens.
  dpkg-deb --fsys-tarfile "$qemu_deb" | tar -x -C "$qemu" ./usr/bin/qemu-i386
  while IFS= read -r name; do
    # apt-get download names the file NAME_VERSION_ARCH.deb, the epoch's
    # colon written %3a.
    version=${name#*=} version=${version//:/%3a}
    deb=
    for f in "$folder/debs/${name%%[:=]*}_${version}_"{i386,all}.deb; do
      [ -e "$f" ] && deb=$f
    done
    [ -n "$deb" ] || fail "no package file for $name"
    dpkg-deb -x "$deb" "$sysroot"
  done < "$folder/debs/wanted"

  # libwine's install script: MinGW's zlib1.dll marked as a Wine built-in
  # (without it user32 fails: "Library zlib1.dll ... not found").
  local mingw_arch wine_arch in out
  for mingw_arch in i686 x86_64; do
    wine_arch=$mingw_arch
    [ "$mingw_arch" = i686 ] && wine_arch=i386
    in=$sysroot/usr/$mingw_arch-w64-mingw32/lib/zlib1.dll
    [ -e "$in" ] || in=/usr/$mingw_arch-w64-mingw32/lib/zlib1.dll
    [ -e "$in" ] || fail "no zlib1.dll of libz-mingw-w64 for $mingw_arch"
    out=$sysroot/usr/lib/i386-linux-gnu/wine/$wine_arch-windows/zlib1.dll
    mkdir -p "$(dirname "$out")"
    { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } > "$out"
  done
  # libc-bin's trigger: the sysroot's library cache (without it FreeType
  # is not found and dialogs come up 1x1 and empty).
  echo 'include /etc/ld.so.conf.d/*.conf' > "$sysroot/etc/ld.so.conf"
  ldconfig -r "$sysroot"

  rm -rf "$folder/sysroot" "$folder/qemu"
  mv "$sysroot" "$folder/sysroot"
  mv "$qemu" "$folder/qemu"
}

# REPLACE=1 registers afresh even when an entry for the same path exists:
# with the F flag it holds the emulator file it opened, maybe since replaced.
register_binfmt() {
  local replace=$1 qemu="$folder/qemu/usr/bin/qemu-i386"
  [ -x "$qemu" ] || fail "no emulator at $qemu"
  if [ ! -e "$BINFMT/register" ]; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" || fail "cannot mount binfmt_misc"
  fi
  local entry="$BINFMT/$ENTRY"
  if [ "$replace" = 0 ] && [ -e "$entry" ] && grep -qx enabled "$entry" && grep -qx "interpreter $qemu" "$entry" \
     && grep -q '^flags:.*F' "$entry"; then
    return
  fi
  [ -e "$entry" ] && echo -1 > "$entry"
  say "registering $qemu for i386 programs (binfmt_misc, F flag)"
  echo ":$ENTRY:M::$MAGIC:$MASK:$qemu:F" > "$BINFMT/register"
  grep -q '^flags:.*F' "$entry" || fail "binfmt_misc registration without the F flag"
}

main() {
  [ "$(id -u)" -eq 0 ] || fail "run as root (binfmt_misc registration)"
  local unpacked=0
  if [ ! -e "$folder/$STAMP" ]; then
    rm -f "$folder"/.ready-*
    [ -s "$folder/debs/wanted" ] || fetch
    # A failed unpack (a damaged download, say) fetches afresh next time.
    trap 'rm -f "$folder/debs/wanted"' EXIT
    unpack
    trap - EXIT
    touch "$folder/$STAMP"
    unpacked=1
  fi
  register_binfmt "$unpacked"
  # The emulated loader answers: the emulator, the sysroot's libraries and
  # the registration work together.
  local version
  version=$(QEMU_LD_PREFIX="$folder/sysroot" "$folder/sysroot/usr/lib/wine/wine" --version 2>&1) \
    || fail "the 32-bit Wine loader does not run: $version"
  say "ready: $version, i386 emulated by $("$folder/qemu/usr/bin/qemu-i386" --version | head -n 1)"
}

main
