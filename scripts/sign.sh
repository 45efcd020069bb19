#!/bin/sh
# Authenticode-signs Windows executables in place with osslsigncode, SHA-256
# digests. Sign copies, never the build's own output: the unsigned exe is the
# one whose hash a rebuild reproduces.
#
#   sign.sh --pkcs12 FILE [options] EXE...
#   sign.sh --pkcs11-module LIB --key URI --certs FILE [--pkcs11-engine LIB] [options] EXE...
#
#   --pkcs12 FILE         the key and its certificate chain in a PKCS#12 file
#   --pkcs11-module LIB   the token's or HSM's PKCS#11 module (e.g. libsofthsm2.so)
#   --key URI             the key on the token, a PKCS#11 URI ("pkcs11:token=...;object=...")
#   --certs FILE          the certificate chain (PEM) of that key
#   --pkcs11-engine LIB   OpenSSL's PKCS#11 engine, when osslsigncode does not find it itself
#   --password-file FILE  the PKCS#12 password or the token's PIN, read from this file;
#                         without it, from the environment variable QUENLET_SIGN_PASSWORD
#   --timestamp URL       an RFC 3161 time-stamp server (repeat it for fall-backs)
#   --name TEXT           the signer's or program's name shown in the signature
#   --url URL             the signer's URL shown in the signature
#
# The password never appears on a command line: osslsigncode reads it from a
# file or from its standard input.
set -e
usage() {  # exits with $1
  sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
  exit "${1:-2}"
}
fail() {
  echo "sign.sh: $*" >&2
  exit 1
}

pkcs12= module= engine= key= certs= password_file= name= url= timestamps=
while [ $# -gt 0 ]; do
  case $1 in
    --pkcs12|--pkcs11-module|--pkcs11-engine|--key|--certs|--password-file|--timestamp|--name|--url)
      [ $# -ge 2 ] || fail "$1 needs a value"
      case $1 in
        --pkcs12) pkcs12=$2 ;;
        --pkcs11-module) module=$2 ;;
        --pkcs11-engine) engine=$2 ;;
        --key) key=$2 ;;
        --certs) certs=$2 ;;
        --password-file) password_file=$2 ;;
        --timestamp) timestamps="$timestamps $2" ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
      esac
      shift 2 ;;
    -h|--help) usage 0 ;;
    --) shift; break ;;
    -*) fail "unknown option $1 (--help lists them)" ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || fail "no executable given (--help for usage)"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh windows installs it)"

# The key: one source, whole.
if [ -n "$pkcs12" ]; then
  [ -z "$module$key$certs" ] || fail "give either --pkcs12 or --pkcs11-module with --key and --certs, not both"
  [ -r "$pkcs12" ] || fail "cannot read the PKCS#12 file $pkcs12"
elif [ -n "$module" ]; then
  [ -n "$key" ] && [ -n "$certs" ] || fail "--pkcs11-module needs --key and --certs"
  [ -r "$module" ] || fail "cannot read the PKCS#11 module $module"
  [ -r "$certs" ] || fail "cannot read the certificates $certs"
else
  fail "no key: give --pkcs12 FILE, or --pkcs11-module LIB --key URI --certs FILE"
fi
if [ -n "$password_file" ]; then
  [ -r "$password_file" ] || fail "cannot read the password file $password_file"
elif [ -z "${QUENLET_SIGN_PASSWORD+set}" ]; then
  fail "no password: give --password-file FILE or set QUENLET_SIGN_PASSWORD"
fi
for exe in "$@"; do
  [ -f "$exe" ] || fail "no such file: $exe"
done

# Signs $1 into $2.
sign_one() {
  set -- -h sha256 -in "$1" -out "$2"
  [ -z "$name" ] || set -- "$@" -n "$name"
  [ -z "$url" ] || set -- "$@" -i "$url"
  for server in $timestamps; do
    set -- "$@" -ts "$server"
  done
  if [ -n "$pkcs12" ]; then
    set -- -pkcs12 "$pkcs12" "$@"
  else
    set -- -pkcs11module "$module" -certs "$certs" -key "$key" "$@"
    [ -z "$engine" ] || set -- -pkcs11engine "$engine" "$@"
  fi
  if [ -n "$password_file" ]; then
    osslsigncode sign "$@" -readpass "$password_file"
  else
    # printf is a shell builtin: the password is in no process's arguments.
    printf '%s' "$QUENLET_SIGN_PASSWORD" | osslsigncode sign "$@" -readpass /dev/stdin
  fi
}

for exe in "$@"; do
  rm -f "$exe.signing"
  sign_one "$exe" "$exe.signing" >/dev/null || { rm -f "$exe.signing"; fail "signing $exe failed"; }
  chmod --reference="$exe" "$exe.signing"
  mv "$exe.signing" "$exe"
  echo "signed $exe"
done
