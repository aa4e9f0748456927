/*
 * Makes and checks time stamps that bind a document to a timing text. make_stamp() digests the
 * document and the timing block separately, combines both digests, signs the result and writes
 * signature text, marker and timing block into one file. check_stamp() goes the other way: it cuts
 * the file at the marker, rebuilds the combined digest from the document and the stored block, and
 * verifies the signature with the signer's key. claimed_signer() only looks for a name among the
 * words of a stamp and verifies nothing.
 */
#include "signing/ects_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "signing/signature_file.h"

namespace ward::stamp {

namespace {

// A cancel and a real error end in the same branches of make_stamp(), which choose between the
// first two texts by cancel_requested().
const char kFailed[] = "Error!\nFailed to create timestamp.";
const char kStampAborted[] = "Time stamp aborted:\nno stamp was written.";
const char kCheckAborted[] = "Time stamp check aborted:\nthe stamp was not checked.";

}  // namespace

std::string signature_text(const wxString& domain_name, const longnumber& r, const longnumber& s,
                           const wxString& hash_id) {
  return signing::ecsg_text(domain_name, r, s, hash_id);
}

bool read_signature_part(const wxString& path, wxString& domain_name, longnumber& r,
                         longnumber& s, wxString& hash_id) {
  // Filled first and copied to the caller's arguments at the very end, so a failed read leaves
  // those unchanged.
  signing::ecsg_fields f;
  switch (signing::read_ecsg_file(path, signing::stamp_widths, false, f)) {
    case signing::ecsg_status::cannot_open:
      info_box(tr("file opening error"));
      return false;
    case signing::ecsg_status::no_domain:
      info_box(tr("Domnam read error"));
      return false;
    case signing::ecsg_status::no_r:
      info_box(tr("Parameter r read error"));
      return false;
    case signing::ecsg_status::no_s:
      info_box(tr("Parameter s read error"));
      return false;
    case signing::ecsg_status::no_hash:
      // A missing hash name does not stop the read. The user is warned, the name below is put in,
      // and check_stamp() then makes its digests with it.
      info_box(tr("Warning, \ncould not read Hash specifier"));
      f.hash_id = wxT("Nzjab_6_2");
      break;
    case signing::ecsg_status::ok:
      // An unknown name brings only a warning and is handed on as it stands.
      if (!signing::is_signature_hash(f.hash_id))
        show_message(tr("warning: unknown Hash specifier!"), 5);
      break;
  }
  domain_name = f.domain_name;
  r = f.r;
  s = f.s;
  hash_id = f.hash_id;
  return true;
}

// ---------------------------------------------------------------------------

bool resolve_domain(const wxString& name, const ell_domain& current, const ellipse_list* list,
                    ell_domain& out) {
  // The current domain goes before a list entry of the same name and is found even when list is
  // null. For another name a null list gives false, and out counts only when the result is true.
  if (name == current.name) {
    out.assign(current);
    return true;
  }
  return list && list->get_by_name(out, name) >= 0;
}

// ---------------------------------------------------------------------------

bool make_stamp(const stamp_job& job) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  if (!file_exists(job.document)) {
    show_message(tr("file stamp does not exist!\nDo Nothing."), 3);
    return false;
  }
  // Stays in scope to the end of the method, because the digest and signing steps read their input
  // from its files by path.
  work_dir work;
  // This one string is both digested and written to the target. The check digests the stored bytes
  // again, so a single differing byte would make the signature fail.
  const std::string block = timing_block(job.timing_text);
  const wxString timing_file = work.write(10, block.data(), block.size());
  if (timing_file.empty()) {
    show_message(tr("timefile does not exist!\nDo Nothing."), 3);
    return false;
  }
  longnumber doc_digest(8), timing_digest(8);
  std::vector<unsigned char> combined;
  if (!stamp_digests(job.hash_id, job.document, timing_file, doc_digest, timing_digest)) {
    show_message(tr(cancel_requested() ? kStampAborted : kFailed), cancel_requested() ? 3 : 20);
    return false;
  }
  if (!combined_digest(doc_digest, timing_digest, combined)) {
    show_message(tr("Alarm! Error in timstamp!"), 20);
    return false;
  }
  const wxString digest_file = work.write(9, combined.data(), combined.size());
  longnumber r, s;
  // job is const, so signing works on a copy. The name held here after signing is the one written
  // into the stamp.
  wxString hash_id = job.hash_id;
  // The order matters: domain and key are tested for null before the call dereferences them.
  // sign_file() reports success with 0.
  if (digest_file.empty() || !job.domain || !job.key ||
      sign_file(digest_file, *job.domain, *job.key, r, s, hash_id, 1, 0, nullptr) != 0) {
    show_message(tr(cancel_requested() ? kStampAborted : kFailed), cancel_requested() ? 3 : 20);
    return false;
  }
  atomic_file out(job.target);
  // Names the key's domain, which check_stamp() later compares with the domain name of the
  // signer's public key.
  const std::string head = signature_text(job.key->domain_name, r, s, hash_id) + stamp_marker;
  // The signature text has to come first, since the check takes what precedes the marker as the
  // signature part. The first failure ends the chain, so commit() is not reached after a failed
  // write.
  if (!out.write(head) || !out.write(block) || !out.commit()) {
    show_message(tr(kFailed), 20);
    return false;
  }
  show_message(tr("Timestamp generated!"), 2);
  return true;
}

// ---------------------------------------------------------------------------


namespace {
// The whole stamp when it holds at most max_stamp_bytes.
bool read_stamp(const wxString& path, std::string& out) {
  // Shared by check_stamp() and claimed_signer(), so both refuse the same oversized files.
  return read_file(path, out, static_cast<std::size_t>(max_stamp_bytes));
}
}  // namespace

verdict check_stamp(const wxString& document, const wxString& stamp, const ell_pubkey& signer,
                    const ell_domain& current, const ellipse_list* list, check_outcome& out) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  // Clears what a former check left behind. The result field is set only where a verdict is
  // reached; the stopped returns leave it at its default.
  out = check_outcome();
  if (!file_exists(stamp)) {
    show_message(tr("stampfile does not exist!\nDo Nothing."), 3);
    return verdict::stopped;
  }
  if (!file_exists(document)) {
    show_message(tr("stamped file does not exist!\nDo Nothing."), 3);
    return verdict::stopped;
  }
  if (stamp.length() > 1000) {
    show_message(tr("VIDA-Stampfile-Filename too long\naborting"), 5);
    return verdict::stopped;
  }
  if (document.length() > 1000) {
    show_message(tr("VIDA-Stampee-Filename too long\naborting"), 5);
    return verdict::stopped;
  }
  std::string bytes;
  if (!read_stamp(stamp, bytes)) {
    show_message(tr("Splitting ects-file not successful\nAborting"), 20);
    return verdict::stopped;
  }
  // The first marker counts. If it is found at offset 200, bytes 0 to 199 are the signature part
  // and the timing block starts at 200 plus the marker's length, so the marker belongs to neither.
  const size_t cut = bytes.find(split_marker);
  const bool marked = cut != std::string::npos;
  if (!marked) show_message(tr("Warning, Splitmarker not found"), 1);
  const std::string sig_part = marked ? bytes.substr(0, cut) : bytes;
  if (marked) out.timing_block = bytes.substr(cut + std::strlen(split_marker));

  show_message(tr("Make sure You trust the\nSource of the Public Key!!!!\n\nTrust in the "
                  "Signature depends on \ntrust in the authenticity of the Public Key!"),
               20);
  work_dir work;
  const wxString sig_file = work.write(7, sig_part.data(), sig_part.size());
  const wxString timing_file = work.write(9, out.timing_block.data(), out.timing_block.size());
  if (sig_file.empty() || timing_file.empty()) {
    show_message(tr("Splitting ects-file not successful\nAborting"), 20);
    return verdict::stopped;
  }
  wxString sig_domain, hash_id;
  longnumber r, s;
  // Read even when the marker is missing, so unreadable signature fields give stopped and not
  // rejected.
  if (!read_signature_part(sig_file, sig_domain, r, s, hash_id)) return verdict::stopped;
  // Without the marker there is no timing block that the signature could cover.
  if (!marked) return out.result = verdict::rejected;
  longnumber doc_digest(8), timing_digest(8);
  // The hash name comes from the stamp itself, so the digests are made in the way the stamp
  // states.
  if (!stamp_digests(hash_id, document, timing_file, doc_digest, timing_digest)) {
    if (cancel_requested()) show_message(tr(kCheckAborted), 3);
    return verdict::stopped;
  }
  std::vector<unsigned char> combined;
  if (!combined_digest(doc_digest, timing_digest, combined)) {
    show_message(tr("Alarm! Error in timstamp!"), 20);
    return verdict::stopped;
  }
  const wxString digest_file = work.write(9, combined.data(), combined.size());
  if (digest_file.empty()) {
    show_message(tr("Splitting ects-file not successful\nAborting"), 20);
    return verdict::stopped;
  }
  // r and s have a meaning only on the curve they were made for, and the signer's point must
  // belong to that same curve, so differing names end the check before a domain is looked up.
  if (sig_domain != signer.domain_name) {
    info_box(tr("Domain name conflict!\nSignature claimed domain: ") + sig_domain +
             tr("\n                  key claimed domain: ") + signer.domain_name +
             tr("\n You Must get this straight! \nWill not prove in ambiguous domain!"));
    return verdict::stopped;
  }
  ell_domain dom;
  if (!resolve_domain(sig_domain, current, list, dom)) {
    show_message(tr("key/signature_domain doesn't match any in the ellipse portfolio\n\nCAN NOT "
                    "VERIFY !\n\nPlease import domain matching key-domain!"),
                 10);
    return verdict::stopped;
  }
  ell_point point;
  if (!point.assign(signer.q)) info_box(tr("copy ep error"));
  const bool valid = verify_file_threaded(digest_file, dom, point, r, s, hash_id, 1);
  // Asked before valid is used: a run broken off midway says nothing about the stamp and must not
  // be reported as rejected.
  if (cancel_requested()) {
    show_message(tr(kCheckAborted), 3);
    return verdict::stopped;
  }
  return out.result = valid ? verdict::valid : verdict::rejected;
}

// ---------------------------------------------------------------------------

claim claimed_signer(const wxString& stamp, wxString& name) {
  std::string text;
  if (!read_stamp(stamp, text)) {
    info_box(tr("file opening error"));
    return claim::cannot_open;
  }
  text_scan sc(text);
  // Words as " %1000s " reads them.
  std::string word;
  // A word of 2500 characters is taken in pieces of 1000, 1000 and 500 and so counts as three.
  auto next = [&] {
    if (!sc.token(1000, overlong::split, word)) return false;
    sc.ws();
    return true;
  };
  auto is_by = [&] { return std::strcmp(word.c_str(), "by") == 0; };
  const wxString warning = tr("warning:\nCould not read claimed signer name!");
  // Counts the words read, up to 20; word then holds the last of them.
  int count = 0;
  while (count < 20 && next()) ++count;
  claim result = claim::set;
  // With fewer than 20 words, name is not touched and the caller is told to keep what it has. Past
  // this point a miss sets it to "unknown" and the result is still set.
  if (count < 20) {
    show_message(warning, 3);
    result = claim::keep;
  } else {
    // The 20th word is the first one tested; the 19 before it are passed over.
    bool found = is_by();
    // Goes on to the 49th word at most, so "by" may stand at places 20 to 49. If it is word 25,
    // word 26 alone becomes the name.
    while (!found && count < 49 && next()) {
      ++count;
      found = is_by();
    }
    if (!found) {
      show_message(warning, 3);
      name = wxT("unknown");
    } else if (next()) {
      name = wxString::FromUTF8(word.c_str());
    } else {
      // count is still 20 here only if the 20th word itself was "by".
      show_message(count == 20 ? warning : tr("warning:\nCould still not read claimed signer name!"), 3);
      name = wxT("unknown");
    }
  }
  return result;
}

}  // namespace ward::stamp
