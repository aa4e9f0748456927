#!/usr/bin/env bash
# Writes the seeds of the two GnuPG fuzz targets from the real gpg in a
# throwaway home: key listings (colon records) and verification runs
# (status lines on standard output, gpg's report on standard error).
#   tests/fuzz/gpg/capture.sh [FOLDER]   (default: this script's folder)
set -euo pipefail
out=$(cd "${1:-$(dirname "$0")}" && pwd)
home=$(mktemp -d /tmp/wgpgseedXXXXXX)
trap 'gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true; rm -rf "$home"' EXIT
export GNUPGHOME=$home LC_ALL=C
g() { gpg --batch --no-tty --pinentry-mode loopback --passphrase '' "$@"; }
g --quick-gen-key 'Ann <ann@example.org>' ed25519 sign never
g --quick-gen-key 'Bob (test) <bob@example.org>' rsa1024 sign never
g --quick-gen-key 'Cy <cy@example.org>' nistp256 sign never
ann=$(gpg --with-colons -K 'ann@example.org' | awk -F: '/^fpr/{print $10; exit}')
g --quick-add-key "$ann" cv25519 encr never
g --quick-add-uid "$ann" 'Ann Second: <ann2@example.org>'
bob=$(gpg --with-colons -K 'bob@example.org' | awk -F: '/^fpr/{print $10; exit}')
g --quick-add-key "$bob" elg1024 encr never
gpg --with-colons --fingerprint --fixed-list-mode -K >"$out/listing_secret.txt"
gpg --with-colons --fingerprint --fixed-list-mode -k >"$out/listing_public.txt"

doc=$home/doc.txt
echo "signed text" >"$doc"
g -u "$ann" -b -o "$home/ann.sig" "$doc"
g -u "$bob" -b -o "$home/bob.sig" "$doc"
verify() {  # name, signature, document: status lines, then the report lines
  gpg --status-fd 1 --batch --no-tty --always-trust --verify -- "$2" "$3" \
    >"$home/status" 2>"$home/report" || true
  { cat "$home/status"; cat "$home/report"; } >"$out/verify_$1.txt"
}
verify good "$home/ann.sig" "$doc"
echo "signed text!" >"$home/tampered.txt"
verify bad "$home/ann.sig" "$home/tampered.txt"
cat "$home/bob.sig" "$home/ann.sig" >"$home/both.sig"
verify two "$home/both.sig" "$doc"
g --yes --delete-secret-and-public-key "$bob"
verify nokey "$home/bob.sig" "$doc"
