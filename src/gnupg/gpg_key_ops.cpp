/*
 * Changes, exports and certifies keys through gpg, and looks for proof beyond the exit status:
 * import counts, a new listing after a deletion, the signature list after a certification. The
 * entry points at the end apply their guards, if they have any, and hand over to a shared helper
 * whose flag picks the private or the public variant. A successful import or deletion rereads the
 * matching global table, which can move the selection and, for private keys, the signing key.
 * Private exports and certifications go through the passphrase channel, since gpg may ask for one.
 */
#include "gnupg/gpg_key_ops.h"

#include <limits>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_output.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"

namespace ward::gnupg {

namespace {

// The numbers of the IMPORT_RES status line, by their place after the
// keyword; a missing line or field reads as 0.
enum import_field { kImported = 2, kUnchanged = 4, kSecretImported = 10, kSecretUnchanged = 11 };

// Fields count from 0, and each pass of the inner loop drops one. With "3 0 1 0 2" after the
// keyword, field 2 leaves "1 0 2" and gives 1. A line that is too short leaves an empty text,
// which fails to convert and counts as 0. Only the first IMPORT_RES line is read.
long import_count(const wxArrayString& out, import_field field) {
  const wxString head = wxT("[GNUPG:] IMPORT_RES ");
  for (const wxString& l : out) {
    if (!l.StartsWith(head)) continue;
    wxString rest = l.Mid(head.length());
    for (int i = 0; i < field; ++i) rest = rest.AfterFirst(wxT(' '));
    long n = 0;
    return rest.BeforeFirst(wxT(' ')).ToLong(&n) ? n : 0;
  }
  return 0;
}

// The key table of the changed kind read again.
void reread_keys(bool secret) {
  if (secret)
    read_gpg_seckeys();
  else
    read_gpg_pubkeys();
}

// One import run, with the file after "--" or the lines on standard input.
bool run_import(bool secret, const wxString& file, const wxArrayString& input) {
  // An empty command gets no options but still goes to gpg_run, so the report decides the result
  // and not an early return.
  gpg_command c = gpg_cmd();
  if (!c.empty()) {
    c.opts({"--batch", "--import"});
    if (!file.empty()) c.value(file);
  }
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run(c, input, out, err, wxString(), &r);
  // The exit status is left out on purpose of this test: gpg can import one key of a file, fail on
  // another and exit with an error, and the imported key still counts.
  const bool whole = r.started && !r.timed_out;
  if (whole && has_status(out, wxT("IMPORT_OK")) &&
      import_count(out, secret ? kSecretImported : kImported) > 0) {
    reread_keys(secret);
    return true;
  }
  if (lines_contain(wxT("No such file"), err) || lines_contain(wxT("No such file"), out))
    show_message(tr("Keyfile not found"), 2);
  else if (import_count(out, secret ? kSecretUnchanged : kUnchanged) > 0)
    show_message(secret ? tr("private key already in GnuPG") : tr("public key already in GnuPG"), 2);
  return false;
}

// Whether a raw listing holds the key (fingerprint or key ID).
bool listing_holds(const wxArrayString& raw, bool secret, const wxString& key) {
  // Parsed without a row limit, so that a key beyond the limit of the global tables is found too.
  // The comparison is exact: key must be spelled as gpg lists it, as the full fingerprint or the
  // ID in field 5.
  gpg_key_table t;
  bool truncated = false;
  parse_key_listing(raw, secret ? wxT("sec") : wxT("pub"), std::numeric_limits<std::size_t>::max(),
                    t, truncated);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t.fprs[i] == key || t.ids[i] == key) return true;
  return false;
}

// One deletion: done when gpg exits with 0 and the next listing has no key
// of that name.
bool run_delete(bool secret, const wxString& key) {
  gpg_command c = gpg_cmd();
  if (!c.empty())
    c.opts({"--no-secmem-warning", "--batch", "--yes",
            secret ? "--delete-secret-key" : "--delete-key"})
        .value(key);
  wxArrayString out, err, raw;
  gpg_run_report r;
  gpg_run(c, wxArrayString(), out, err, wxString(), &r);
  // The listing is taken only after a good exit. If it fails, the deletion counts as not done,
  // because nothing shows that the key is gone.
  if (r.ok() && (secret ? gpg_list_secret_raw(raw) : gpg_list_public_raw(raw)) &&
      !listing_holds(raw, secret, key)) {
    reread_keys(secret);
    return true;
  }
  if (lines_contain(wxT("not found"), err)) show_message(tr("Key not found"), 2);
  return false;
}

}  // namespace

bool import_public_text(const wxArrayString& lines) {
  wxArrayString input;
  // The line end has to be added here, as the lines come without one and armored text depends on
  // its line structure.
  for (const wxString& l : lines) input.Add(l + wxT("\n"));
  return run_import(false, wxString(), input);
}

export_outcome export_key(bool secret, const wxString& output, const wxString& key) {
  gpg_command c = gpg_cmd();
  if (c.empty()) return export_outcome::not_started;
  gpg_output file(output, true);
  if (!file.ok()) return export_outcome::not_exported;
  c.opts({"--batch", "--yes", "-a", secret ? "--export-secret-keys" : "--export"})
      .opt(wxT("--output"), file.path())
      .value(key);
  wxArrayString out, err;
  gpg_run_report r;
  if (secret)
    gpg_run_with_passphrase(c, wxArrayString(), out, err, wxT("EXPORTED"), &r);
  else
    gpg_run(c, wxArrayString(), out, err, wxT("EXPORTED"), &r);
  // A failed commit falls through to the tests below and, as gpg did start, ends as not_exported.
  if (r.ok() && has_status(out, wxT("EXPORTED")) && file.commit()) return export_outcome::written;
  if (!r.started) return export_outcome::not_started;
  if (bad_passphrase(out)) show_message(tr("Bad Passphrase"), 2);
  return export_outcome::not_exported;
}

wxString export_file_name(const wxString& display_line) {
  wxString name;
  // "/" is replaced so that the result stays one file name and cannot name a folder. "89ABCDEF
  // RSA 2048   Test <t>" becomes "89ABCDEF___RSA_2048___Test_t.asc".
  for (const wxUniChar c : ward::controls_as_underscores(display_line + wxT(".asc"))) {
    if (c == wxT('<') || c == wxT('>')) continue;
    name += c == wxT(' ') || c == wxT('/') ? wxUniChar(wxT('_')) : c;
  }
  return name;
}

bool certified_by(const wxString& key, const wxString& signer) {
  gpg_command c = gpg_cmd();
  if (c.empty() || signer.empty()) return false;
  c.opts({"--with-colons", "--fixed-list-mode", "--list-sigs"}).value(key);
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run(c, wxArrayString(), out, err, wxString(), &r);
  if (!r.ok()) return false;
  // "sig" records of classes 10x to 13x are certifications of a user ID;
  // field 5 is the issuer's key ID, field 13 its fingerprint.
  for (const wxString& l : out) {
    const colon_record rec(l);
    if (rec.field(1) != wxT("sig")) continue;
    const wxString& cls = rec.field(11);
    // "10x" and "13x" pass. "18x", a subkey binding, drops out because '8' is above '3', and
    // "30x", a revocation, because it does not begin with '1'.
    if (cls.length() < 2 || cls[0] != wxT('1') || cls[1] < wxT('0') || cls[1] > wxT('3')) continue;
    // The fingerprint decides when gpg lists one. Only without it is the shorter key ID compared,
    // with the last 16 digits of signer.
    if (rec.field(13) == signer || (rec.field(13).empty() && rec.field(5) == signer.Right(16)))
      return true;
  }
  return false;
}

wxString signing_key_fingerprint() {
  // The first pass searches the table as it stands, the second searches it after one reread. That
  // reread sets gpg_signing_key_id from the selected row, so the second pass may look for another
  // ID than the first. A failed or empty reread ends the search.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < gpg_seckeys.size(); ++i)
      if (!gpg_signing_key_id.empty() && gpg_seckeys.ids[i] == gpg_signing_key_id &&
          gpg_seckeys.fprs[i] != wxT("empty"))
        return gpg_seckeys.fprs[i];
    if (pass == 0 && read_gpg_seckeys() < 1) break;
  }
  return wxString();
}

}  // namespace ward::gnupg

using namespace ward::gnupg;

bool gpg_import_secret(const wxString& path) { return run_import(true, path, wxArrayString()); }

bool gpg_delete_secret(const wxString& identifier) {
  // This counts the rows of the table as last read, not those of a new listing.
  if (gpg_seckeys.lines.size() == 1) {
    show_message(tr("will not delete last private key!"), 2);
    return false;
  }
  return run_delete(true, identifier);
}

bool gpg_export_secret(const wxString& output, const wxString& key_id) {
  return export_key(true, output, key_id) == export_outcome::written;
}

bool gpg_import_public(const wxString& file) { return run_import(false, file, wxArrayString()); }

bool gpg_delete_public(const wxString& key) {
  wxArrayString secret;
  // Without the private listing it cannot be ruled out that the key has a private half, so a
  // failed listing refuses the deletion.
  if (!gpg_list_secret_raw(secret)) {
    show_message(tr("Error, could not get\nprivate key list"), 2);
    return false;
  }
  if (listing_holds(secret, true, key)) {
    show_message(tr("will not delete,\nprivate key associated!"), 2);
    return false;
  }
  if (gpg_pubkeys.size() == 1) {
    show_message(tr("will not delete last public key!"), 2);
    return false;
  }
  return run_delete(false, key);
}

bool gpg_export_public(const wxString& output, const wxString& key_id) {
  return export_key(false, output, key_id) == export_outcome::written;
}

bool gpg_sign_key(const wxString& key) {
  const wxString signer = signing_key_fingerprint();
  if (signer.empty()) {
    show_message(tr("No private key to sign with!"), 2);
    return false;
  }
  gpg_command c = gpg_cmd();
  if (!c.empty())
    c.opts({"--batch", "--yes"}).opt(wxT("--local-user"), signer).opt(wxT("--sign-key")).value(key);
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run_with_passphrase(c, wxArrayString(), out, err, wxT("ALREADY_SIGNED"), &r);
  // The value returned by the run is not used, since it is true only when ALREADY_SIGNED was seen,
  // which a first certification need not report. The signature listing covers both cases.
  if (r.ok() && certified_by(key, signer)) return true;
  if (bad_passphrase(out)) show_message(tr("Bad Passphrase"), 2);
  return false;
}
