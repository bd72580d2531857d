# Shell functions for the Authenticode signatures of the shipped programs,
# shared by scripts/package.sh and scripts/verify-release.sh (sourced, not
# run).  They need osslsigncode and openssl.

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

# Writes the certificate that made the signature of PROGRAM into OUT_PEM:
# the one of the signature's certificates whose serial number is the
# signer's.  Fails when the program has no signature.
signer_certificate() {  # PROGRAM OUT_PEM
  local program=$1 out=$2 work serial wanted found=0 cert
  work=$(mktemp -d)
  if ! osslsigncode extract-signature -pem -in "$program" -out "$work/sig.pem" >/dev/null 2>&1; then
    rm -rf "$work"
    return 1
  fi
  # openssl prints a small serial number in decimal, a large one in hex.
  serial=$(openssl pkcs7 -in "$work/sig.pem" -print -noout |
           awk '/issuer_and_serial:/ { want = 1 } want && /^ *serial:/ && !found { found = $2 } END { print found }')
  case $serial in
    0x*) wanted=${serial#0x} ;;
    *) wanted=$(printf '%X' "$serial") ;;
  esac
  wanted=$(sed 's/^0*//' <<< "${wanted^^}")
  openssl pkcs7 -in "$work/sig.pem" -print_certs |
    awk -v dir="$work" '/-----BEGIN CERTIFICATE-----/ { n++ } n { print > (dir "/cert" n ".pem") }'
  for cert in "$work"/cert*.pem; do
    [ -e "$cert" ] || continue
    serial=$(openssl x509 -in "$cert" -noout -serial | sed 's/^serial=0*//')
    if [ "$serial" = "$wanted" ]; then
      cp "$cert" "$out"
      found=1
      break
    fi
  done
  rm -rf "$work"
  [ $found = 1 ]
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

# Whether PROGRAM's signature carries a time stamp: an RFC 3161 one (the
# unsigned attribute signtool /tr and osslsigncode -ts put it in) or an
# older Authenticode counter-signature (signtool /t).
has_time_stamp() {  # PROGRAM
  local work found=1
  work=$(mktemp -d)
  if osslsigncode extract-signature -pem -in "$1" -out "$work/sig.pem" >/dev/null 2>&1 &&
     openssl pkcs7 -in "$work/sig.pem" -print -noout > "$work/printed" 2>/dev/null &&
     grep -q -E '\((1\.3\.6\.1\.4\.1\.311\.3\.3\.1|1\.2\.840\.113549\.1\.9\.6)\)' "$work/printed"; then
    found=0
  fi
  rm -rf "$work"
  return $found
}
