#!/bin/bash
# Installs what building and testing need, from Debian's packages, when it is
# missing.  Run as root.  Never wine32 or the i386 architecture: the kernel
# here runs no 32-bit Linux code, and the wine wrapper would pick a 32-bit
# loader if one were present.
set -euo pipefail

packages=(
  g++ make cmake googletest                             # native build, unit tests
  clang libclang-rt-14-dev                              # the fuzz target (libFuzzer)
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools  # the Windows programs
  wine64 wine xvfb                                      # end-to-end tests under Wine
  imagemagick x11-utils                                 # screenshots of the demonstration
  zip unzip                                             # the deployable package
  wixl msitools faketime                                # its Windows Installer package (scripts/make-msi.sh)
  e2fsprogs                                             # chattr, to lock host files in tests
  osslsigncode                                          # Authenticode signatures of the package
  softhsm2 libengine-pkcs11-openssl opensc python3      # signing tests: a software token, a time-stamp authority
  locales                                               # localedef's data: tests under code pages 932, 1251
)
# Node.js runs the workflow linter (tests/workflow/lint-workflows.sh).  A
# machine that has node and npm from elsewhere keeps them: NodeSource's nodejs
# carries its own npm and conflicts with Debian's.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
