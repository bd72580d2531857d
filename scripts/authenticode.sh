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
# the one of the signature's certificates whose issuer and serial number
# are those of the signature's SignerInfo.  Anyone can add certificates to
# the list, so a serial number alone could name someone else's certificate,
# made for the purpose.  Fails with 1 when the program has no signature,
# and with 2 when no certificate of the list, or more than one, is the
# signer's.
signer_certificate() {  # PROGRAM OUT_PEM
  local program=$1 out=$2 work index
  work=$(mktemp -d)
  if ! osslsigncode extract-signature -pem -in "$program" -out "$work/sig.pem" >/dev/null 2>&1 ||
     ! openssl pkcs7 -in "$work/sig.pem" -print -noout > "$work/printed" 2>/dev/null; then
    rm -rf "$work"
    return 1
  fi
  # In openssl's print of the structure, the certificates come first, each
  # a "cert_info:" with its serialNumber and issuer, then the SignerInfo's
  # issuer_and_serial (printed by the same code, so the same name and
  # number print alike); the depth of indentation tells the fields of the
  # outer structure from those of anything nested.  Prints the position of
  # the one matching certificate, or nothing.
  index=$(awk '
    /^    cert:/ { section = "certs"; next }
    /^    [a-z_]+:/ { section = $1 }
    section == "certs" && /^        cert_info:/ { n++ }
    section == "certs" && /^          serialNumber: / { serial[n] = substr($0, 25) }
    section == "certs" && /^          issuer: / { issuer[n] = substr($0, 19) }
    section == "signer_info:" && /^          issuer: / && signer_issuer == "" { signer_issuer = substr($0, 19) }
    section == "signer_info:" && /^          serial: / && signer_serial == "" { signer_serial = substr($0, 19) }
    END {
      for (i = 1; i <= n; i++)
        if (signer_serial != "" && serial[i] == signer_serial && issuer[i] == signer_issuer) { found = i; count++ }
      if (count == 1) print found
    }' "$work/printed")
  if [ -z "$index" ]; then
    rm -rf "$work"
    return 2
  fi
  openssl pkcs7 -in "$work/sig.pem" -print_certs |
    awk -v want="$index" '/-----BEGIN CERTIFICATE-----/ { n++ } n == want { print } n == want && /-----END CERTIFICATE-----/ { exit }' > "$out"
  rm -rf "$work"
  [ -s "$out" ]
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

# What osslsigncode's verification, its output in VERIFY_LOG, found of the
# primary signature's time stamp (an RFC 3161 one, as signtool /tr and
# osslsigncode -ts put it in, or an older Authenticode counter-signature,
# signtool /t): "verified", "failed" (there is one, and it does not
# verify) or "none".  Only the verification of the counter-signature
# itself counts: its object identifiers can appear anywhere, in any
# certificate's extensions too.
time_stamp_verdict() {  # VERIFY_LOG
  awk 'BEGIN { primary = 1 }
       /^Signature Index: / { primary = ($3 == "0") }
       primary && /^Timestamp Server Signature verification: / { verdict = $5 }
       END { if (verdict == "ok") print "verified"; else if (verdict != "") print "failed"; else print "none" }' "$1"
}
