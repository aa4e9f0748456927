/*
 * Builds the parameter text for unattended key generation, feeds it to gpg on standard input and
 * judges the run by its status lines. key_block returns either the finished lines or an empty
 * block with a reason, which gpg_gen_key shows before giving up. The passphrase moves from the
 * argument into the block and from there into the secret buffer; the argument and the block's
 * lines are wiped once the next holder has their text.
 */
#include "gnupg/gpg_keygen.h"

#include "common/messages.h"
#include "common/secure.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"

namespace ward::gnupg {

// At most this many of gpg's error lines go into the failure message.
constexpr std::size_t kErrorLinesShown = 5;

namespace {

bool has_line_break(const wxString& s) {
  return s.find_first_of(wxT("\r\n")) != wxString::npos;
}

}  // namespace

wxArrayString key_block(const wxString& name, const wxString& comment, const wxString& email,
                        const wxString& algorithm, const wxString& length,
                        const wxString& passphrase, const wxString& expiry, wxString& refusal) {
  refusal.clear();
  wxArrayString block;
  // Each value becomes part of one line of the block. A line break in it would start a new line,
  // which gpg would read as a further parameter or as a "%" directive.
  for (const wxString* v : {&name, &comment, &email, &algorithm, &length, &passphrase, &expiry})
    if (has_line_break(*v)) {
      refusal = tr("Line break in a field!\nName, comment, e-mail and passphrase\nmust be one "
                   "line each.");
      return block;
    }
  if (passphrase.empty()) {
    refusal = tr("Empty passphrase!\nGnuPG needs a passphrase for the new key.");
    return block;
  }
  // gpg expects Key-Type as the first parameter of a block, so either branch has to add it before
  // the common lines follow.
  if (algorithm == wxT("RSA")) {
    block.Add(wxT("Key-Type: RSA\n"));
  } else {
    block.Add(wxT("Key-Type: DSA\n"));
    block.Add(wxT("Subkey-Type: ELG-E\n"));
    block.Add(wxT("Subkey-Length: 1024\n"));
  }
  block.Add(wxT("Passphrase: ") + passphrase + wxT("\n"));
  block.Add(wxT("Key-Length: ") + length + wxT("\n"));
  if (!name.empty()) block.Add(wxT("Name-Real: ") + name + wxT("\n"));
  if (!comment.empty()) block.Add(wxT("Name-Comment: ") + comment + wxT("\n"));
  if (!email.empty()) block.Add(wxT("Name-Email: ") + email + wxT("\n"));
  block.Add(wxT("Expire-Date: ") + expiry + wxT("\n"));
  // gpg generates the key at this directive, before it reads on to the echo.
  block.Add(wxT("%commit\n"));
  block.Add(wxT("%echo Done\n"));
  return block;
}

}  // namespace ward::gnupg

bool gpg_gen_key(wxString name, wxString comment, wxString email, wxString algorithm,
                 wxString length, wxString passphrase, wxString expiry) {
  wxString refusal;
  wxArrayString block =
      ward::gnupg::key_block(name, comment, email, algorithm, length, passphrase, expiry, refusal);
  // Wiped before the block is checked, so that a refused request does not keep the passphrase
  // either.
  ward::wipe(passphrase);
  if (block.empty()) {
    show_message(refusal, 5);
    return false;
  }
  ward::secret_bytes input;
  // Taken by reference so that wipe overwrites the line in the block itself and not a copy of it.
  for (wxString& line : block) {
    ward::append_utf8(line, input);
    ward::wipe(line);
  }

  ward::gnupg::gpg_command c = ward::gnupg::gpg_cmd();
  if (!c.empty())
    c.opts({"--no-secmem-warning", "--batch", "--gen-key"}).bound_ms(ward::gnupg::gpg_bound_keygen_ms);
  wxArrayString out, err;
  ward::gnupg::gpg_run_report r;
  ward::gnupg::gpg_run_secret_input(c, input, out, err, wxString(), &r);
  input.clear();
  // gpg echoes "Done" after a failure too: only its status lines tell.
  if (r.ok() && ward::gnupg::has_status(out, wxT("KEY_CREATED")) &&
      !ward::gnupg::has_status(out, wxT("KEY_NOT_CREATED")))
    return true;
  wxString text = tr("GnuPG made no key!");
  const wxString why = ward::gnupg::run_failure_text(r);
  if (!why.empty()) text += wxT("\n") + why;
  for (std::size_t i = 0; i < err.size() && i < ward::gnupg::kErrorLinesShown; ++i) text += wxT("\n") + err[i];
  show_message(text, 10);
  return false;
}
