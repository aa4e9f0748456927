// The time-stamp file (document path + ".ects"): the signature text of the
// combined digest, the stamp marker, then the timing block byte for byte.
// make_stamp writes one, check_stamp proves one.
//
// Working files (timing block, combined digest) lie in a private folder made
// for the one call (mode 0700, files created exclusively with mode 0600) and
// are removed with it on every way out; the stamp itself is written beside
// its target and put in place only when complete.
//
// Layout byte by byte: docs/formats.md, "Time stamps (.ects)".
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "common/files.h"
#include "ellkeys/ell_keys.h"
#include "signing/timing_block.h"

namespace ward::stamp {

// Written between the signature text and the timing block.
inline constexpr const char* stamp_marker = "\n\nstamp_data: ";
// What the checker cuts at (the first of the marker's line feeds stays with
// the signature part).
inline constexpr const char* split_marker = "\nstamp_data: ";
// A stamp longer than this is not read.
inline constexpr long long max_stamp_bytes = 1 << 20;

// "Domnam: " domain "\n r: " hex(r) "\n s: " hex(s) " \nHash: " hash-id " ",
// UTF-8: the signature file's text.
std::string signature_text(const wxString& domain_name, const longnumber& r, const longnumber& s,
                           const wxString& hash_id);

// The signature part (a file) as the checker reads it ("Domnam: %100s ",
// "r: %500s ", "s: %500s ", "Hash: %50s ").  An unreadable part or a missing
// domain name, r or s is reported and gives false; a missing hash identifier
// is reported and becomes "Nzjab_6_2"; an unknown one is warned about and
// kept.
bool read_signature_part(const wxString& path, wxString& domain_name, longnumber& r,
                         longnumber& s, wxString& hash_id);

// The private folder of the working files (common/files.h).
using ward::work_dir;

// The signing domain for a key's domain name: the current domain when the
// names match, else the list's entry of that name.  False when neither.
bool resolve_domain(const wxString& name, const ell_domain& current, const ellipse_list* list,
                    ell_domain& out);

// One stamping.
struct stamp_job {
  wxString document;     // the stamped file
  wxString target;       // the .ects file to write (replaced without a question)
  wxString timing_text;  // text of the timing field
  wxString hash_id;
  const ell_domain* domain = nullptr;  // resolved signing domain
  const ell_privkey* key = nullptr;
};

// Writes the stamp and reports "Timestamp generated!" (2 s).  A missing
// document, a failed hashing, combination or signature, or a stamp that
// cannot be written is reported and leaves no stamp (an existing target
// stays as it was).  True when the stamp was written.
bool make_stamp(const stamp_job& job);

enum class verdict { stopped, rejected, valid };

struct check_outcome {
  verdict result = verdict::stopped;
  std::string timing_block;  // the part after the marker
};

// Proves the stamp of the document against the signer's key.  Stops (with
// its message, no verdict) for missing or over-long names, an unreadable
// stamp or signature part, failed digests, a domain conflict between
// signature and key, or an unknown domain.  A stamp without marker is
// rejected after the split's warning.
verdict check_stamp(const wxString& document, const wxString& stamp, const ell_pubkey& signer,
                    const ell_domain& current, const ellipse_list* list, check_outcome& out);

// The stamper's name a stamp claims: the word after the first "by" among
// the words 20 to 49 (blank-separated, at most 1000 bytes each; "by" is the
// 20th word of a stamp with no empty field).
enum class claim { cannot_open, keep, set };
// set: name holds the claim, or "unknown" after a warning; keep: fewer than
// 20 words (warning shown); cannot_open: "file opening error" shown.
claim claimed_signer(const wxString& stamp, wxString& name);

}  // namespace ward::stamp
