// Signatures: r = x(kG), s = k^-1 (h + d r) mod q, h the file's digest.
//
// The deterministic ephemeral numbers are described byte by byte in
// docs/formats.md ("Signature numbers"); tests/data/kyprep_vectors.txt
// freezes them.
#pragma once

#include <cstdint>

#include <wx/string.h>
#include <wx/thread.h>

#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

class ell_privkey;

// The 21 hash identifiers a signature may name, with the digest size the
// signing engine hashes with (bytes); 0 for an unknown identifier.
uint32_t sig_hash_size(const wxString& hash_id);
// The digest of the file under that identifier; false on failure (the hashers
// report their own failures when verbose).
bool sig_file_digest(longnumber& h, const wxString& file, const wxString& hash_id, bool verbose);

// Signs the file on dom; 0 on success, -1 on failure (after a message).
// hash_id: an unknown identifier becomes "Nzjab_6_2".  deterministic: k from
// the digest, d and word (at most 100 characters, multibyte bytes).
int sign_file(const wxString& file, const ell_domain& dom, const ell_privkey& key,
              longnumber& r, longnumber& s, wxString& hash_id, int hash_progress = 1,
              int deterministic = 0, const wxString* word = nullptr);
// The same with the bare secret number.
int sign_file(const wxString& file, const ell_domain& dom, const longnumber& d, longnumber& r,
              longnumber& s, wxString& hash_id, int hash_progress = 1, int deterministic = 0,
              const wxString* word = nullptr);

// True exactly when (r, s) signs the file's digest under hash_id for point on
// dom.  One of the two multiples runs on a worker thread of its own.
// dialogs 0: no window at all (the call may run on a worker itself).
bool verify_file_threaded(const wxString& file, const ell_domain& dom, const ell_point& point,
                          const longnumber& r, const longnumber& s, const wxString& hash_id,
                          int dialogs);

// A precalculated ephemeral value: k, k^-1 mod q and r = x(kG), made ahead
// (on a worker) and used by one signature only.
class ell_sig_precalc {
 public:
  // flags[1] ready, flags[2] used, flags[3] in progress; flags[0] unused.
  unsigned char flags[4];
  wxString domain_name;
  longnumber k, kinv, r;

  ell_sig_precalc();  // used 1, the rest 0, name "empty"
  ~ell_sig_precalc();  // k and k^-1 overwritten with 0x0d bytes
  ell_sig_precalc(const ell_sig_precalc&) = delete;
  ell_sig_precalc& operator=(const ell_sig_precalc&) = delete;

  bool make_ephemeral(const ell_domain& dom, int threaded);
  // Signs with the precalculated value when it is ready, made on a domain of
  // dom's name and not used; otherwise through sign_file with a fresh k.
  // 0 on success, -1 on failure (also for a missing file).
  int sign_file(const wxString& file, const ell_domain& dom, const ell_privkey& key,
                longnumber& r_out, longnumber& s_out, wxString& hash_id);
};

// The signing dialog's worker: make_ephemeral on its own copy of the domain
// with the threaded multiplication, then in progress 0 and ready 1.
class prec_Thread : public wxThread {
 public:
  prec_Thread(ell_sig_precalc* context, const ell_domain& dom);
  ~prec_Thread() override;

 protected:
  ExitCode Entry() override;

 private:
  ell_sig_precalc* context_;
  ell_domain domain_;
};
