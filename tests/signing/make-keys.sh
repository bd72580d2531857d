#!/bin/bash
# Makes throwaway keys for the signing tests in FOLDER, with openssl: a CA
# and, issued by it, a code-signing certificate (also as a PKCS#12 file and
# a bare key for a token, and as a PKCS#12 file of the legacy kind older
# Windows exports, RC2-40), one without the code-signing usage, one that
# expired in 2021 and a time-stamp authority with its openssl ts settings;
# a second CA that issued none of them; and two self-made certificates an
# attacker can add to a signature's list: a forged publisher (the code-
# signing certificate's serial number, another name) and one that carries
# the time stamps' object identifiers in extensions.  For the forgeries of
# the signer: another holder of a code-signing certificate from the same
# CA; a self-made certificate named like the publisher; and one named like
# the publisher with the other holder's serial number, issued by a self-
# made CA whose name differs from the real CA's in the case of one letter.
# For the honest setups: a time-stamp authority whose token carries a long
# chain (two intermediate CAs, RSA-4096 throughout); the key of one whose
# certificate lives two minutes, issued by the second form of the command
# just before it stamps; and a publisher whose certificate
# names a revocation list at CRL_URL, with that list (ca.crl, DER, none
# revoked).  For the forgeries: a self-made certificate carrying 4 KiB of
# chosen text.
# Nothing here is secret: the keys live for one test run.
#   make-keys.sh FOLDER CRL_URL
#   make-keys.sh FOLDER --short-lived-tsa   short-tsa.pem (and with the CA,
#                                           short-tsa-chain.pem): valid from
#                                           a minute ago to a minute from now
set -euo pipefail
mkdir -p "$1"
cd "$1"
# Read by the settings below ($ENV::...) whenever openssl reads them.
export CRL_URL=$2
CHOSEN_TEXT=$(printf 'chosen text, carried under the verdict. %.0s' $(seq 100) | cut -c1-4096)
export CHOSEN_TEXT
if [ "$CRL_URL" = --short-lived-tsa ]; then
  openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions time_stamping \
    -startdate "$(date -u -d '-1 min' +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d '+1 min' +%Y%m%d%H%M%SZ)" \
    -notext -in short-tsa.csr -out short-tsa.pem > /dev/null 2>&1
  cat short-tsa.pem ca.pem > short-tsa-chain.pem
  exit 0
fi
mkdir -p issued
: > index.txt
echo 1000 > serial
echo 01 > tsa-serial
printf 'throwaway password\n' > password
printf '246810\n' > pin

cat > ca.cnf <<'CNF'
[ ca ]
default_ca = throwaway
[ throwaway ]
dir = .
database = index.txt
new_certs_dir = issued
serial = serial
default_md = sha256
policy = any_name
unique_subject = no
[ any_name ]
commonName = supplied
organizationName = optional
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ ca_cert ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ code_signing ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ server_only ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ self_made_code_signing ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
[ time_stamp_identifiers ]
basicConstraints = CA:FALSE
1.3.6.1.4.1.311.3.3.1 = ASN1:UTF8String:not a time stamp
1.2.840.113549.1.9.6 = ASN1:UTF8String:not a counter-signature
[ intermediate_ca ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ revocable_code_signing ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$ENV::CRL_URL
[ chosen_bytes ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
1.3.6.1.4.1.99999.7 = ASN1:UTF8String:$ENV::CHOSEN_TEXT
[ time_stamping ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

quiet() {  # COMMAND...: its output only when it fails
  local out
  out=$("$@" 2>&1) || { echo "$out" >&2; return 1; }
}

ca() {  # NAME SUBJECT
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" \
    -subj "$2" -days 30 -config ca.cnf -extensions ca_cert
}
issue() {  # NAME EXTENSIONS SUBJECT [START END]
  local dates=(-days 30)
  [ $# -lt 5 ] || dates=(-startdate "$4" -enddate "$5")
  quiet openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3" -config ca.cnf
  quiet openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions "$2" \
    "${dates[@]}" -notext -in "$1.csr" -out "$1.pem"
}
p12() {  # NAME
  quiet openssl pkcs12 -export -inkey "$1.key" -in "$1.pem" -certfile ca.pem \
    -passout file:password -out "$1.p12"
}

ca ca "/CN=Kindharbour Throwaway CA"
ca other-ca "/CN=Some Other CA"
issue publisher code_signing "/CN=Kindharbour Test Publisher/O=Throwaway"
issue not-for-code server_only "/CN=Kindharbour Test Web Server/O=Throwaway"
issue expired code_signing "/CN=Kindharbour Expired Publisher/O=Throwaway" 20200101000000Z 20210101000000Z
issue tsa time_stamping "/CN=Kindharbour Test TSA/O=Throwaway"
issue other-holder code_signing "/CN=Other Holder/O=Throwaway"
for name in publisher not-for-code expired other-holder; do p12 "$name"; done
quiet openssl pkcs12 -export -legacy -inkey publisher.key -in publisher.pem -certfile ca.pem \
  -passout file:password -out publisher-legacy.p12
# The forged certificate's key is an EC one: its certificate is shorter
# than the RSA publisher's, so it comes first in the signature's list
# (a SET, in the order of its encodings).
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout forged.key -out forged.pem \
  -subj "/CN=Forged Publisher/O=Throwaway" -set_serial "0x$(openssl x509 -in publisher.pem -noout -serial | sed 's/^serial=//')" \
  -days 30 -config ca.cnf -extensions self_made_code_signing
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout stamp-identifiers.key \
  -out stamp-identifiers.pem -subj "/CN=Not A Time Stamp" -days 30 -config ca.cnf -extensions time_stamp_identifiers
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout self-made-publisher.key -out self-made-publisher.pem \
  -subj "/CN=Kindharbour Test Publisher/O=Throwaway" -days 30 -config ca.cnf -extensions self_made_code_signing
ca folded-ca "/CN=kindharbour Throwaway CA"
quiet openssl req -new -newkey rsa:2048 -nodes -keyout posing-publisher.key -out posing-publisher.csr \
  -subj "/CN=Kindharbour Test Publisher/O=Throwaway" -config ca.cnf
quiet openssl x509 -req -in posing-publisher.csr -CA folded-ca.pem -CAkey folded-ca.key -days 30 \
  -set_serial "0x$(openssl x509 -in other-holder.pem -noout -serial | sed 's/^serial=//')" \
  -extfile ca.cnf -extensions self_made_code_signing -out posing-publisher.pem
quiet openssl pkcs8 -topk8 -nocrypt -in publisher.key -out publisher.p8

# The long chain: the CA, two intermediates and the authority, each
# issued by the one before it, RSA-4096 below the CA.
chained() {  # NAME EXTENSIONS SUBJECT ISSUER
  quiet openssl req -new -newkey rsa:4096 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3" -config ca.cnf
  quiet openssl x509 -req -in "$1.csr" -CA "$4.pem" -CAkey "$4.key" -set_serial "0x$(openssl rand -hex 8)" \
    -days 30 -extfile ca.cnf -extensions "$2" -out "$1.pem"
}
chained long-intermediate-1 intermediate_ca "/CN=Kindharbour Throwaway Stamping CA 1" ca
chained long-intermediate-2 intermediate_ca "/CN=Kindharbour Throwaway Stamping CA 2" long-intermediate-1
chained long-tsa time_stamping "/CN=Kindharbour Long Chain TSA/O=Throwaway" long-intermediate-2
cat long-tsa.pem long-intermediate-2.pem long-intermediate-1.pem ca.pem > long-tsa-chain.pem
quiet openssl req -new -newkey rsa:2048 -nodes -keyout short-tsa.key -out short-tsa.csr \
  -subj "/CN=Kindharbour Short-Lived TSA/O=Throwaway" -config ca.cnf
issue revocable revocable_code_signing "/CN=Kindharbour Revocable Publisher/O=Throwaway"
p12 revocable
quiet openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crldays 30 -out ca-crl.pem
openssl crl -in ca-crl.pem -outform DER -out ca.crl
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout chosen-bytes.key \
  -out chosen-bytes.pem -subj "/CN=Chosen Bytes/O=Throwaway" -days 30 -config ca.cnf -extensions chosen_bytes

cat > tsa.cnf <<CNF
[ tsa ]
default_tsa = throwaway_tsa
[ throwaway_tsa ]
dir = $PWD
serial = \$dir/tsa-serial
signer_cert = \$dir/tsa.pem
certs = \$dir/ca.pem
signer_key = \$dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
