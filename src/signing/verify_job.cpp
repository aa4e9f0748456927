/*
 * Proves a file's signature and manages the keys and domains such a proof needs. prove_signature
 * checks names, files, signature fields, domain and curve in that order, and only then hashes, in
 * a worker thread or directly for large files. The import and load functions read or check first
 * and change the session's current key or domain as their last step, so a failure leaves the
 * session as it was. User messages are issued here, so callers need only act on the result.
 */
#include "signing/verify_job.h"

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "keys/key_store.h"
#include "session/session_state.h"
#include "signing/signature_file.h"

namespace ward::signing {

// Set only while prove_signature has a worker. That function owns the object and resets the
// pointer after deleting it, so other code may look at it but must not delete it.
ver_Thread* verify_thread = nullptr;

namespace {

using ward::session::current_domain;
using ward::session::current_pubkey;
using ward::session::domain_list;

// A function-local static is built at first use, so the probe can be set during static
// initialisation. Replacing it is not locked and must not overlap a running proof.
std::function<long long(const wxString&)>& size_probe() {
  static std::function<long long(const wxString&)> p;
  return p;
}

// The probe affects only the choice between thread and direct call and the size in the message;
// the file that gets hashed is the same.
long long document_size(const wxString& path) {
  return size_probe() ? size_probe()(path) : ward::file_size(path);
}

// The toolkit's message box: default caption, OK, centred.
void box(const wxString& text) {
  ward::current_responder().message_box(text, wxT("Message"), wxOK | wxCENTRE);
}

// current_domain when the name is its name, else the list's entry.
bool domain_named(const wxString& name, ell_domain& out) {
  // The current domain wins over a list entry of the same name, and it is found even if the list
  // does not contain it.
  if (name == current_domain().name) {
    out = current_domain();
    return true;
  }
  return domain_list().get_by_name(out, name) >= 0;
}

bool hex_number(longnumber& v, const wxString& text) {
  return v.from_hex(text.ToStdWstring());
}

}  // namespace

bool name_too_long(const wxString& name) {
  // A name of exactly max_name_chars passes. The user has been told when this returns true, so
  // callers just stop.
  if (name.length() <= max_name_chars) return false;
  info_box(tr("Alert! Filename excessively long\n refusing!\nmust check for malicious attack!"));
  return true;
}

// The thread keeps pointers and owns none of these objects: they must live until Wait has
// returned. Being joinable, it does not delete itself, so its creator has to.
ver_Thread::ver_Thread(bool* verdict, const wxString* file, const ell_domain* domain,
                       const ell_point* point, const longnumber* r, const longnumber* s,
                       const wxString* hash)
    : wxThread(wxTHREAD_JOINABLE),
      verdict_(verdict),
      file_(file),
      domain_(domain),
      point_(point),
      r_(r),
      s_(s),
      hash_(hash) {}

ver_Thread::~ver_Thread() = default;

wxThread::ExitCode ver_Thread::Entry() {
  // Building from the raw characters gives the thread strings of its own that share no buffer with
  // the caller's. The verdict is written through the pointer and may be read only after Wait.
  const wxString file(file_->wc_str());
  const wxString hash(hash_->wc_str());
  *verdict_ = verify_file_threaded(file, *domain_, *point_, *r_, *s_, hash, 0);
  return nullptr;
}

// Passing an empty function brings back the real file size.
void set_size_probe(std::function<long long(const wxString&)> probe) {
  size_probe() = std::move(probe);
}

// The result stopped means that no verdict was reached and must not be shown as a bad signature.
// threaded may be null; file_name is set only once the document is known to exist.
prove_result prove_signature(const prove_input& in, wxString& file_name, bool* threaded) {
  const ward::cancel_run stoppable;  // Cancel on the progress display stops it
  if (threaded) *threaded = false;
  const wxString doc = in.document;
  if (name_too_long(doc)) return prove_result::stopped;
  if (!ward::file_exists(doc)) {
    info_box(tr("File:\n") + doc + tr("\n does not exist !?!??"));
    return prove_result::stopped;
  }
  const long long size = document_size(doc);
  bool use_thread = true;
  // Large files are hashed by the direct call further down, after the trust message. The message
  // counts in units of 1000000 bytes and truncates: 2999999 would show as 2.
  if (size > verify_thread_limit) {
    show_message(wxString::Format(tr("File is longer than %ld MB.\nMay take long to "
                                                   "hash,\nno precalculation!"),
                                  static_cast<long>(size / 1000000)),
                 4);
    use_thread = false;
  }
  file_name = doc;
  const wxString sig = in.signature_file;
  if (name_too_long(sig)) return prove_result::stopped;
  if (!ward::file_exists(sig)) {
    info_box(tr("VIDA-Signature-File does not exist"));
    return prove_result::stopped;
  }
  ecsg_fields f;
  // A missing domain, r or s ends the proof, since nothing could be computed. A missing hash name
  // is replaced by a default, and an unknown one only causes a warning.
  switch (read_ecsg_file(sig, verify_widths, true, f)) {
    case ecsg_status::cannot_open:
      info_box(tr("file opening error"));
      return prove_result::stopped;
    case ecsg_status::no_domain:
      info_box(tr("Domnam read error"));
      return prove_result::stopped;
    case ecsg_status::no_r:
      info_box(tr("Parameter r read error"));
      return prove_result::stopped;
    case ecsg_status::no_s:
      info_box(tr("Parameter s read error"));
      return prove_result::stopped;
    case ecsg_status::no_hash:
      info_box(tr("Warning, \ncould not read Hash specifier"));
      f.hash_id = wxT("Nzjab_6_2");
      break;
    case ecsg_status::ok:
      if (!is_signature_hash(f.hash_id))
        show_message(tr("warning: unknown Hash specifier!"), 5);
      break;
  }
  // The comparison is exact, including case. It comes before the lookup, so the domain found below
  // is the one that both key and signature name.
  if (f.domain_name != in.key_domain) {
    info_box(tr("Domain name conflict!\nSignature claimed domain: ") + f.domain_name +
             tr("\n                  key claimed domain: ") + in.key_domain +
             tr("\n You Must get this straight! \nWill not prove in ambiguous domain!"));
    return prove_result::stopped;
  }
  ell_domain dom;
  if (!domain_named(f.domain_name, dom)) {
    show_message(tr("key/signature_domain doesn't match any in the ellipse "
                                  "portfolio\n\nCAN NOT VERIFY !\n\nPlease import domain matching "
                                  "key-domain!"),
                 10);
    return prove_result::stopped;
  }
  ell_point point;
  // The signer may be null. A failed copy is only reported, because x, y and the neutral flag are
  // all set again below.
  if (in.signer && !point.assign(in.signer->q)) info_box(tr("copy ep error"));
  // The coordinates on screen decide, whatever the record holds.
  hex_number(point.x, in.ax);
  hex_number(point.y, in.ay);
  point.neutral = 0;
  // Curve arithmetic has no meaning for a point off the curve, so the proof ends here, before a
  // worker exists that would need cleaning up.
  if (!point.is_on_curve(dom)) {
    box(tr("Public key is incompatible with own domain\n will not even try to verify!"));
    return prove_result::rejected_off_curve;
  }
  bool verdict = false;
  ver_Thread* t = nullptr;
  if (use_thread) {
    // Started before the trust message so that hashing can proceed while the user reads it. The
    // arguments are locals of this function, which is why no return may come between Run and Wait.
    t = new ver_Thread(&verdict, &doc, &dom, &point, &f.r, &f.s, &f.hash_id);
    verify_thread = t;
    if (t->Create() != wxTHREAD_NO_ERROR) {
      show_message(tr("Can't create the precalc thread!\ntrying direct call!"), 3);
      use_thread = false;
    } else if (t->Run() != wxTHREAD_NO_ERROR) {
      show_message(tr("Can't run the precalc thread!\ntrying direct call!"), 3);
      use_thread = false;
    }
    // A joinable thread that never ran can be deleted without Wait. Clearing t steers the code
    // below to the direct call.
    if (!use_thread) {
      delete t;
      t = nullptr;
      verify_thread = nullptr;
    }
  }
  show_message(tr("Make sure you trust the\nsource of the presumed signers public "
                                "key!\n\nTrust in the signature depends on\ntrust in the "
                                "authenticity of the public key!"),
               20);
  if (t) {
    t->Wait();
    delete t;
    verify_thread = nullptr;
  } else {
    verdict = verify_file_threaded(doc, dom, point, f.r, f.s, f.hash_id, 1);
  }
  if (threaded) *threaded = use_thread;
  // Tested before the verdict: a cancelled run may leave it false, which would otherwise be
  // reported as a rejected signature.
  if (ward::cancel_requested()) {
    show_message(tr("Verification aborted:\nthe signature was not checked."), 3);
    return prove_result::stopped;
  }
  return verdict ? prove_result::verified : prove_result::rejected;
}

bool import_pubkey_file(ell_pubkey& signer, const wxString& path) {
  // Reading writes straight into signer, so the old key is saved first and put back on each
  // failure. The caller then still has its last valid key.
  ell_pubkey kept;
  kept.assign(signer);
  if (!read_pubkey_file(signer, path)) {
    signer.assign(kept);
    show_message(tr("Rejecting key!\naborting load."), 2);
    return false;
  }
  signer.q.neutral = 0;
  ell_domain dom;
  if (!domain_named(signer.domain_name, dom)) {
    box(tr("key domain unknown\n will not load!\nresetting to last valid key"));
    signer.assign(kept);
    return false;
  }
  if (!signer.q.is_on_curve(dom)) {
    box(tr("key is incompatible with own domain\n will not load!\nresetting to last valid key"));
    signer.assign(kept);
    return false;
  }
  current_pubkey().assign(signer);
  return true;
}

bool add_key_to_store(ell_pubkey& signer, const wxString& id, const wxString& holder,
                      const wxString& domain, const wxString& ax, const wxString& ay) {
  // The names are converted before the lookup and the ID test, so both work on the form that is
  // stored. Unlike in import_pubkey_file, signer keeps the entered values after a refusal.
  signer.id = ward::keys::blanks_to_underscores(id);
  signer.holder = ward::keys::blanks_to_underscores(holder);
  signer.domain_name = ward::keys::blanks_to_underscores(domain);
  hex_number(signer.q.x, ax);
  hex_number(signer.q.y, ay);
  signer.q.neutral = 0;
  ell_domain dom;
  // Only the list counts here: being the current domain is not enough for a key that goes into the
  // store.
  if (domain_list().get_by_name(dom, signer.domain_name) < 0) {
    show_message(tr("key domain doesn't match any in the ellipse portfolio\n\nCAN NOT "
                                  "Validate Key, will not import !\n\nPlease import domain matching "
                                  "key-domain first!"),
                 10);
    return false;
  }
  if (!signer.q.is_on_curve(dom)) {
    box(tr("key is incompatible with own domain\n will not store!"));
    return false;
  }
  if (key_id_in_use(signer.id, 1) != 0) {
    info_box(signer.id + tr("\nThis key ID is already in use \n Please import with "
                                          "changed ID!\nnot importing!"));
    return false;
  }
  // Both files or neither; a store that does not unlock is left alone.
  return append_pubkey_record(signer);
}

wxString domain_report(const ell_domain& d) {
  wxString text = tr("Domain: ") + d.name +
                  wxString::Format(tr(" has Group order size \n of %i bytes"),
                                   static_cast<int>(d.q.recount_always()));
  // A failed base point test is only put into the text. Whether the domain is accepted is decided
  // by check_domain in load_system_domain.
  if (d.g.is_on_curve(d))
    text += tr("\n simple test: d0 is in elliptic curve!");
  else
    text += tr("\n simple test failed: d0 is NOT! in elliptic curve!\n aborting recommended!");
  return text;
}

bool load_system_domain(const wxString& path) {
  if (path.empty()) return false;
  if (name_too_long(path)) return false;
  if (!ward::file_exists(path)) {
    info_box(tr("Error, File does not exist!\n do nothing"));
    return false;
  }
  // The file is read into a separate object, so a failed read or check cannot leave the session
  // with a half-changed domain. The report is shown before the check, so the user also sees the
  // data of a refused domain.
  ell_domain candidate(current_domain());
  if (!read_domain_file(candidate, ward::path_bytes(path).c_str())) {
    info_box(tr("Domain file could not be read.\nSystem domain unchanged."));
    return false;
  }
  info_box(domain_report(candidate));
  if (!check_domain(candidate)) {
    info_box(tr("Domain failed the safety check.\nSystem domain unchanged."));
    return false;
  }
  current_domain() = candidate;
  return true;
}

}  // namespace ward::signing
