#!/bin/sh
# Makes the certificates of the TLS tests in DIR: a small CA, a server certificate (RSA, with
# alternative names) and a client certificate signed by it, an expired one, one for another
# host, a self-signed one, the client key under a pass phrase, a PKCS#12 bundle of the server's key and chain, and a CRL that
# revokes the client certificate.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"

ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
[leaf]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth, clientAuth
CNF
: > index.txt
echo 1000 > serial

ec ca.key
openssl req -x509 -new -key ca.key -out ca.pem -days 30 -subj "/CN=Kesh Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=keyCertSign,cRLSign" 2>/dev/null

# sign NAME SUBJECT SAN [START END]
sign() {
  openssl req -new -key "$1.key" -out "$1.csr" -subj "$2" ${3:+-addext "subjectAltName=$3"} 2>/dev/null
  if [ $# -gt 3 ]; then
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions leaf \
      -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
  else
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions leaf \
      -days 30 -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
  fi
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out server.key 2>/dev/null
sign server "/CN=localhost" "DNS:localhost,DNS:*.sni.test,IP:127.0.0.1"
ec client.key
sign client "/CN=kesh client"
ec expired.key
sign expired "/CN=localhost" "DNS:localhost" 20200101000000Z 20200201000000Z
ec other.key
sign other "/CN=other.example" "DNS:other.example"
ec self.key
openssl req -x509 -new -key self.key -out self.pem -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost" 2>/dev/null

openssl pkey -in client.key -aes256 -passout pass:sesame -out client-encrypted.key
openssl pkcs12 -export -inkey server.key -in server.pem -certfile ca.pem \
  -passout pass:sesame -out server.pfx 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke client.pem 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crldays 30 -out ca.crl 2>/dev/null
