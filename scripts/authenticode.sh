# Shell functions for the Authenticode signatures of the shipped programs,
# and for what else scripts/package.sh and scripts/verify-release.sh must
# do alike (the tools, the toolchain, the packing), shared by both
# (sourced, not run).  They need osslsigncode and openssl.

# A file name given in an option, made absolute: taken from the folder the
# script was called in (`here`, set before this file is sourced), as the
# caller meant it, although the script works from the top of the tree.
from_here() {  # PATH
  case $1 in /*) echo "$1" ;; *) echo "$here/$1" ;; esac
}

# The programs that carry a signature, with the description each one's
# signature shows (the FileDescription of its version resource).  The
# button picture cannot carry one.
signed_programs=(KindharbourAddon.exe KindHarb.exe)
declare -A signed_description=(
  [KindharbourAddon.exe]="Vantorelle Kindharbour Addon Install"
  [KindHarb.exe]="Kindharbour donation launcher"
)

# The lines of osslsigncode's LOG that say what went wrong, indented; of
# OpenSSL's error stack ("40D7...:error:11800071:PKCS12 routines:
# PKCS12_parse:mac verify failure:p12_kiss.c:71:") only the library and the
# reason ("PKCS12 routines: mac verify failure"), each once.
osslsigncode_reason() {  # LOG
  awk -F: '/^[0-9A-F]+:error:/ { line = $4 ": " $6 } !/^[0-9A-F]+:error:/ { line = $0 }
           line != "" && line != "Succeeded" && line != "Failed" && line != "Engine \"pkcs11\" set." && !seen[line]++ {
             print "    " line }' "$1"
}

# The unsigned little-endian number of 4 (le32) or 2 (le16) bytes at
# OFFSET of FILE.
le32() { od -An -v --endian=little -tu4 -j "$2" -N4 "$1" | tr -d ' '; }  # FILE OFFSET
le16() { od -An -v --endian=little -tu2 -j "$2" -N2 "$1" | tr -d ' '; }  # FILE OFFSET

# The signature of PROGRAM as the program carries it: the PKCS#7 structure
# in the first entry of its certificate table, cut at the length its own
# encoding gives, into OUT_DER.  Tools disagree on what they take from the
# table (osslsigncode 2.5's extract-signature writes the whole table,
# anything after the signature included), so it is read here, from the PE
# headers.  Fails with 1 when the program has no certificate table, and
# with 2 when the table's first entry is no PKCS#7 signature.
program_signature() {  # PROGRAM OUT_DER
  local program=$1 out=$2 pe directory table size first count length header i
  pe=$(le32 "$program" 60)
  [ -n "$pe" ] && [ "$(od -An -c -j "$pe" -N2 "$program" | tr -d ' ')" = PE ] || return 1
  case $(le16 "$program" $((pe + 24))) in
    267) directory=$((pe + 24 + 96)) ;;   # PE32
    523) directory=$((pe + 24 + 112)) ;;  # PE32+
    *) return 1 ;;
  esac
  # The fifth data directory, the certificate table: a file offset and a size.
  table=$(le32 "$program" $((directory + 32)))
  size=$(le32 "$program" $((directory + 36)))
  [ -n "$size" ] && [ "$size" != 0 ] || return 1
  # A WIN_CERTIFICATE: its length, revision and type (2: PKCS#7 signed data).
  [ "$(le16 "$program" $((table + 6)))" = 2 ] || return 2
  read -r -a first <<< "$(od -An -v -tu1 -j $((table + 8)) -N6 "$program")"
  [ "${#first[@]}" = 6 ] && [ "${first[0]}" = 48 ] || return 2
  if [ "${first[1]}" -lt 128 ]; then
    length=${first[1]} header=2
  else
    count=$((first[1] - 128))
    [ "$count" -ge 1 ] && [ "$count" -le 4 ] || return 2
    length=0
    for ((i = 0; i < count; i++)); do length=$((length * 256 + first[2 + i])); done
    header=$((2 + count))
  fi
  [ $((header + length + 8)) -le "$size" ] || return 2
  cut_bytes "$program" $((table + 8)) $((header + length)) > "$out"
  [ "$(stat -c %s "$out")" = $((header + length)) ] || return 2
}

# The parts of the signature SIG_DER (a PKCS#7 or CMS SignedData, DER:
# an Authenticode signature, or the RFC 3161 time-stamp token inside one)
# that decide what it proves, read from its encoding, one line each:
#   signers N                  how many SignerInfos it has
#   signature OFFSET LENGTH    the first SignerInfo's encrypted digest (its
#                              signature value), as offset and length of
#                              the bytes in SIG_DER
#   unsigned OID OFFSET LENGTH each value of its unsigned attributes (not
#                              covered by the signature), the attribute's
#                              type in hexadecimal (its encoded content)
#   certificate OFFSET LENGTH ID
#                              each element of its certificates, with the
#                              issuer and serial number it encodes (ID, in
#                              hexadecimal; "-" when it is no certificate)
#   signer-id ID               the first SignerInfo's issuer and serial
#                              number, in hexadecimal as ID above
#   signer-key-id HEX          or its subject key identifier
#   extra WHAT                 a part that the signer's signature does not
#                              cover and that no verification needs: what
#                              it is (revocation lists, parameters in an
#                              algorithm, ...)
#   malformed WHY              it is no well-formed SignedData
# Nothing a signer writes as text can make a line: only the structure does.
signature_parts() {  # SIG_DER
  od -An -v -tu1 "$1" | awk '
    { for (i = 1; i <= NF; i++) b[n++] = $i + 0 }
    # The element at p: its tag T, header length H, content length L.
    function element(p,   c, i) {
      if (p + 2 > n) return 0
      T = b[p]; c = b[p + 1]
      if (T % 32 == 31) return 0
      if (c < 128) { H = 2; L = c }
      else {
        c -= 128
        if (c < 1 || c > 4 || p + 2 + c > n) return 0
        L = 0
        for (i = 0; i < c; i++) L = L * 256 + b[p + 2 + i]
        H = 2 + c
      }
      return p + H + L <= n
    }
    function hex(p, len,   s, i) { for (i = 0; i < len; i++) s = s sprintf("%02X", b[p + i]); return s }
    function bad(why) { print "malformed " why; exit }
    # A version number: a small INTEGER, one byte; a longer one would hold
    # bytes of anyone'"'"'s choosing.
    function version(p, what) {
      if (!element(p) || T != 2) bad("no " what)
      if (L != 1 || b[p + 2] > 5) print "extra a " what " of " L " bytes"
      return p + H + L
    }
    # An algorithm identifier: its object identifier and no parameters, or
    # NULL ones; only RSASSA-PSS has parameters, which its verification
    # reads.  Anything else would be bytes no verification looks at.
    function algorithm(p, what,   e, q) {
      if (!element(p) || T != 48) bad("no " what)
      e = p + H + L; q = p + H
      if (!element(q) || T != 6) bad("no " what)
      if (hex(q + H, L) == "2A864886F70D01010A") return e
      q += H + L
      if (q == e || (q + 2 == e && b[q] == 5 && b[q + 1] == 0)) return e
      print "extra parameters in its " what
      return e
    }
    # The issuer and serial number a certificate at p encodes, or "-".
    function certificate_id(p,   q, serial) {
      if (!element(p) || T != 48) return "-"
      q = p + H
      if (!element(q) || T != 48) return "-"
      q += H
      if (!element(q)) return "-"
      if (T == 160) { q += H + L; if (!element(q)) return "-" }
      if (T != 2) return "-"
      serial = hex(q, H + L); q += H + L
      if (!element(q) || T != 48) return "-"
      q += H + L
      if (!element(q) || T != 48) return "-"
      return hex(q, H + L) serial
    }
    END {
      if (!element(0) || T != 48 || H + L != n) bad("not one DER element")
      p = H
      if (!element(p) || T != 6 || hex(p + H, L) != "2A864886F70D010702") bad("not a SignedData")
      p += H + L
      if (!element(p) || T != 160 || p + H + L != n) bad("no content")
      p += H
      if (!element(p) || T != 48 || p + H + L != n) bad("no SignedData")
      end = p + H + L; p += H
      p = version(p, "version")
      if (!element(p) || T != 49) bad("no digest algorithms")
      digest_algorithms = hex(p + H, L); p += H + L
      # What is signed: its type, and its content (which the signer'"'"'s
      # message digest covers), one element, and nothing after it.
      if (!element(p) || T != 48) bad("no content info")
      ci_end = p + H + L; q = p + H
      if (!element(q) || T != 6) bad("no content type")
      q += H + L
      if (q < ci_end) {
        if (!element(q) || T != 160 || q + H + L != ci_end) bad("the content")
        q += H
        if (!element(q) || q + H + L != ci_end) bad("the content")
      }
      p = ci_end
      if (element(p) && T == 160) {   # certificates
        set_end = p + H + L
        for (q = p + H; q < set_end; q += size) {
          if (!element(q)) bad("a certificate")
          size = H + L
          print "certificate " q " " size " " certificate_id(q)
        }
        if (q != set_end) bad("the certificates")
        p = set_end
      }
      if (element(p) && T == 161) {   # CRLs
        print "extra revocation lists (CRLs)"
        p += H + L
      }
      if (!element(p) || T != 49 || p + H + L != end) bad("no signer infos")
      set_end = p + H + L; p += H
      signers = 0; first = p
      for (q = p; q < set_end; q += H + L) { if (!element(q) || T != 48) bad("a signer info"); signers++ }
      if (q != set_end) bad("the signer infos")
      print "signers " signers
      if (signers == 0) exit
      element(first); si_end = first + H + L; p = first + H
      p = version(p, "signer version")
      if (!element(p)) bad("no signer identifier")
      if (T == 48) print "signer-id " hex(p + H, L)
      else if (T == 128) print "signer-key-id " hex(p + H, L)
      else bad("no signer identifier")
      p += H + L
      if (!element(p) || T != 48) bad("no digest algorithm")
      if (digest_algorithms != hex(p, H + L)) print "extra digest algorithms besides its signer'"'"'s one"
      p = algorithm(p, "digest algorithm")
      if (element(p) && T == 160) p += H + L   # authenticated attributes
      p = algorithm(p, "signature algorithm")
      if (!element(p) || T != 4) bad("no signature value")
      print "signature " p + H " " L
      p += H + L
      if (p < si_end) {
        if (!element(p) || T != 161 || p + H + L != si_end) bad("the unsigned attributes")
        attrs_end = p + H + L
        for (p += H; p < attrs_end; p = attr_end) {
          if (!element(p) || T != 48) bad("an unsigned attribute")
          attr_end = p + H + L; p += H
          if (!element(p) || T != 6) bad("an attribute type")
          oid = hex(p + H, L); p += H + L
          if (!element(p) || T != 49 || p + H + L != attr_end) bad("an attribute value")
          for (q = p + H; q < attr_end; q += size) {
            if (!element(q)) bad("an attribute value")
            size = H + L
            print "unsigned " oid " " q " " size
          }
        }
        if (p != attrs_end) bad("the unsigned attributes")
      }
    }'
}

# The dotted form of an object identifier given as the hexadecimal of its
# encoded content (as signature_parts prints types): 2A864886F70D010906
# gives 1.2.840.113549.1.9.6.
dotted_oid() {  # HEX
  awk -v hex="$1" 'BEGIN {
    for (i = 1; i <= length(hex); i += 2) {
      byte = index("0123456789ABCDEF", substr(hex, i, 1)) * 16 + index("0123456789ABCDEF", substr(hex, i + 1, 1)) - 17
      value = value * 128 + byte % 128
      if (byte < 128) {
        if (out == "") out = (value < 80 ? int(value / 40) "." value % 40 : "2." value - 80)
        else out = out "." value
        value = 0
      }
    }
    print out }'
}

# The object identifiers of the unsigned attributes that matter here, as
# signature_parts prints them.
nested_signature_oid=2B060104018237020401          # 1.3.6.1.4.1.311.2.4.1
rfc3161_time_stamp_oid=2B060104018237030301        # 1.3.6.1.4.1.311.3.3.1
counter_signature_oid=2A864886F70D010906           # 1.2.840.113549.1.9.6

# LENGTH bytes of FILE from OFFSET (counted from 0), read by one command:
# a reader that stops early (head) would leave the writer before it to die
# of a closed pipe, now and then.
cut_bytes() {  # FILE OFFSET LENGTH
  dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count="$3" bs=64K status=none
}

# Writes the certificate that made the signature SIG_DER into OUT_PEM: the
# one OpenSSL's own verification takes, by the SignerInfo's issuer and
# serial number, compared as OpenSSL compares names (ignoring case, for
# one).  Fails when there is none.
signer_certificate() {  # SIG_DER OUT_PEM
  openssl smime -verify -noverify -nosigs -inform DER -in "$1" -signer "$2" -out /dev/null >/dev/null 2>&1 &&
    [ -s "$2" ]
}

certificate_subject() {  # CERT_PEM
  openssl x509 -in "$1" -noout -subject -nameopt oneline | sed 's/^subject=//'
}

# Prints why CERT_PEM cannot sign code, and fails, when it lacks the
# code-signing usage (an extended key usage without "Code Signing", or none
# at all, or a key usage without "Digital Signature").
check_code_signing_usage() {  # CERT_PEM
  local eku ku
  eku=$(openssl x509 -in "$1" -noout -ext extendedKeyUsage 2>/dev/null | sed -n '2,$p' | sed 's/^ *//')
  ku=$(openssl x509 -in "$1" -noout -ext keyUsage 2>/dev/null | sed -n '2,$p' | sed 's/^ *//')
  if [ -z "$eku" ]; then
    echo "the certificate of $(certificate_subject "$1") has no extended key usage, so it is not for code signing"
    return 1
  fi
  if ! grep -q -w 'Code Signing' <<< "$eku"; then
    echo "the certificate of $(certificate_subject "$1") is not for code signing (extended key usage: $eku)"
    return 1
  fi
  if [ -n "$ku" ] && ! grep -q 'Digital Signature' <<< "$ku"; then
    echo "the certificate of $(certificate_subject "$1") does not allow digital signatures (key usage: $ku)"
    return 1
  fi
}

# Prints why CERT_PEM is not valid now, and fails, when it has expired or
# is not valid yet.
check_valid_now() {  # CERT_PEM
  local not_before not_after
  not_before=$(openssl x509 -in "$1" -noout -startdate | sed 's/^notBefore=//')
  not_after=$(openssl x509 -in "$1" -noout -enddate | sed 's/^notAfter=//')
  if ! openssl x509 -in "$1" -noout -checkend 0 >/dev/null; then
    echo "the certificate of $(certificate_subject "$1") expired on $not_after"
    return 1
  fi
  if [ "$(date -u -d "$not_before" +%s)" -gt "$(date -u +%s)" ]; then
    echo "the certificate of $(certificate_subject "$1") is not valid before $not_before"
    return 1
  fi
}

# Prints, for each TOOL=PACKAGE that is not on the PATH, which tool is
# missing and the Debian package that provides it.
missing_tools() {  # TOOL=PACKAGE...
  local pair
  for pair in "$@"; do
    command -v "${pair%%=*}" >/dev/null ||
      echo "${pair%%=*} is missing: install the package ${pair#*=} (apt-get install ${pair#*=})"
  done
}

# The versions of the tools that make the package, one line each: the
# same source built with another release of one of them can give other
# bytes.  The MinGW-w64 runtime (its startup code and import libraries,
# linked into each program) has no command of its own: its version is the
# one its headers state.  Each line is read whole (sed, not head), so no
# tool meets a closed pipe.
toolchain_versions() {
  local tool package
  for tool in i686-w64-mingw32-g++-win32=g++-mingw-w64-i686-win32 i686-w64-mingw32-gcc-win32=gcc-mingw-w64-i686-win32 \
              i686-w64-mingw32-ld=binutils-mingw-w64-i686 cmake=cmake make=make; do
    package=${tool#*=} tool=${tool%%=*}
    printf '%s: %s%s\n' "$tool" "$("$tool" --version 2>/dev/null | sed -n 1p)" "$(debian_package "$package")"
  done
  printf 'MinGW-w64 runtime: %s%s\n' \
    "$(i686-w64-mingw32-gcc-win32 -dM -E -include _mingw.h - < /dev/null 2>/dev/null | awk '
         $1 == "#define" { v[$2] = $3 }
         END { if ("__MINGW64_VERSION_MAJOR" in v)
                 printf "%s.%s.%s", v["__MINGW64_VERSION_MAJOR"], v["__MINGW64_VERSION_MINOR"], v["__MINGW64_VERSION_BUGFIX"] }')" \
    "$(debian_package mingw-w64-i686-dev)"
  printf 'zip: %s\n' "$(zip -v 2>/dev/null | sed -n 's/^This is \(Zip [^ ]*\).*/\1/p')"
}
debian_package() {  # PACKAGE: " (Debian package PACKAGE VERSION)", or nothing
  dpkg-query -W -f ' (Debian package ${Package} ${Version})' "$1" 2>/dev/null || true
}

# Packs FILES of FOLDER into ZIP as every release package is packed: the
# same files always give the same bytes (fixed times, modes and order, no
# extra attributes), whatever the umask or the time zone.
pack_package() {  # FOLDER ZIP FILE...
  local folder=$1 zip=$2
  shift 2
  # The zip records local times: UTC is set for both.
  (cd "$folder" && TZ=UTC touch -d "2026-01-01 00:00:00" "$@" && chmod 644 "$@" &&
   rm -f "$zip" && TZ=UTC zip -q -X -D "$zip" "$@")
}
