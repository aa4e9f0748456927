// Keys on curves: key stretching of passphrases, signatures, public and
// private key records with their store look-ups, and the NADA cap.
//
// The derivations (key stretching, deterministic ephemeral numbers, cap keys
// and counter starts) are described byte by byte in docs/formats.md
// ("Key stretching", "Signature numbers", "NADA cap keys"); stored files depend
// on them, so tests/data/kyprep_vectors.txt freezes their output.
//
// Results follow the program's rules: true/1 for success, 0/false for
// failure, -1 where a Part asks for it; failures are reported where they are
// found, through show_message and info_box.  Nothing throws.
#pragma once

#include <cstdint>

#include <wx/string.h>
#include <wx/thread.h>

#include "elliptic/elliptic.h"
#include "elliptic/key_session.h"
#include "longnumber/longnumber.h"

// ---------------------------------------------------------------------------
// Key stretching

// Key lengths kyprep accepts, and the largest stretch factor: a factor read
// from a file (salt.txt, an export or cipher header) cannot pin the program.
inline constexpr int32_t kyprep_min_keylen = 5;
inline constexpr int32_t kyprep_max_keylen = 2000;
inline constexpr int32_t kyprep_max_factor = 800;

// out := keylen bytes derived from the passphrase (UTF-8, or with legacy one
// byte per character), every allocated byte of the salt (may be null) and
// factor rounds of scalar multiplication on dom (may be null: no rounds).
// The out buffer ends keylen + 2 bytes long, zero above the key, unless the
// buffer holding passphrase and salt was already keylen + 2 .. keylen + 10
// bytes long (that length is kept).  Progress "stretching" one step a round.
bool kyprep(longnumber& out, const wxString& passphrase, const longnumber* salt,
            const ell_domain* dom, int32_t factor, int32_t keylen, int legacy);
// The long form: the same inputs with a second one-way development of the
// running state each round and of the output (the cap's non-legacy KDF).
bool kyprep_long(longnumber& out, const wxString& passphrase, const longnumber* salt,
                 const ell_domain* dom, int32_t factor, int32_t keylen, int legacy);

// ---------------------------------------------------------------------------
// Key records

class ell_pubkey {
 public:
  wxString domain_name, id, holder;
  ell_point q;

  // "empty", "Trivial", "Do_not_use_this_Trivial_Key", the base point of the
  // current domain.
  ell_pubkey();

  // Copies the point with its flag and, unless source is this, the texts;
  // false for a null source.
  bool assign(const ell_pubkey* source);
  bool assign(const ell_pubkey& source) { return assign(&source); }
  // Copies point, the domain's name, id and holder; 1.
  int set(const ell_point& point, const ell_domain& dom, const wxString& key_id,
          const wxString& key_holder);
  // Domain known (current domain or list), point not neutral and on the
  // curve; refusals in message boxes when verbose.
  bool check(int verbose) const;
  // Finds the key of that id in the public key store (unlock, read, relock);
  // the record changes only on success.
  bool load_by_id(const wxString& key_id);
};

class ell_privkey {
 public:
  longnumber d;
  wxString domain_name, id, holder;
  ell_point q;

  // The dummy record: d = the disarm placeholder, the current domain's name,
  // "BSE", "Mad_Cow_Desease", neutral point.
  ell_privkey();
  ~ell_privkey();
  ell_privkey(const ell_privkey& other);
  ell_privkey& operator=(const ell_privkey& other);

  // d, the domain's name, id, holder and q = d * G.
  static ell_privkey ell_privkey_from_int(uint32_t small_d, const ell_domain& dom,
                                          const wxString& key_id, const wxString& key_holder);
  // A fresh key pair: d uniform in [1, q) from the random pool, q = d * G.
  static ell_privkey generate(const ell_domain& dom, const wxString& key_id,
                              const wxString& key_holder);

  // Copies every field; the copy of d is locked in memory.
  void assign(const ell_privkey& other);
  // Copies the four values (d recounted and locked); q stays as it was; 1.
  int set(const longnumber& secret, const wxString& dom_name, const wxString& key_id,
          const wxString& key_holder);
};

// Finds the private key of that id in the private key store (unlock, read,
// relock), refuses a key of an unknown domain, installs d, domain name, id,
// holder and the public point d * G.  The record is unchanged on false.
bool load_privkey_by_id(ell_privkey& key, const wxString& key_id);

// Reads a .pell public key exchange file into id, holder, domain name and
// q.x, q.y (in place); the point is not checked.
bool read_pubkey_file(ell_pubkey& key, const wxString& path);

// The start-up placeholder key (d = placeholder_key_number, id and holder its
// decimal text, q = d * G on dom), and the test the dialogs make before they
// sign or store: true for that placeholder, for the dummy record of the
// default constructor and for any d below 2 or equal to a built-in value.
ell_privkey make_placeholder_privkey(const ell_domain& dom);
bool is_placeholder_privkey(const ell_privkey& key);
// True for the default public record (id "Trivial").
bool is_trivial_pubkey(const ell_pubkey& key);

// The maintainer key "master_01": the built-in point, the name of the
// stretch domain, holder "Program_Maintainer(K.Holmer)".
void install_maintainer_key(ell_pubkey& key, const ell_domain& stretch_domain);

// ---------------------------------------------------------------------------
// Signatures: r = x(kG), s = k^-1 (h + d r) mod q, h the file's digest.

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

// ---------------------------------------------------------------------------
// NADA cap

inline constexpr uint32_t cap_salt_len = 256;
inline constexpr uint32_t cap_counter_len = 512;
inline constexpr uint32_t cap_key_len = 512;
inline constexpr uint32_t decap_max_header = 3000;

// Intrinsic cap key from the record's point; then the counter's first
// counter_len bytes are replaced by a development of counter and cap key.
bool cap_prep_pubkey(const ell_pubkey& key, longnumber& counter, uint32_t counter_len,
                     longnumber& cap_key, uint32_t cap_key_len_bytes);
// Extrinsic cap key from the cap word and the first 256 salt bytes, stretched
// on dom (legacy: kyprep with one byte per character, else kyprep_long); then
// the counter as cap_prep_pubkey.
bool cap_prep_stretched(const wxString& word, const longnumber& salt, longnumber& counter,
                        uint32_t counter_len, longnumber& cap_key, const ell_domain& dom,
                        int32_t factor, uint32_t cap_key_len_bytes, int legacy);

// The cap keystream: block n is k_develop_v4_memblo over the counter after
// its n-th increment (512 bytes, cap key as key, 2 rounds, function 13).
class cap_keystream {
 public:
  // counter: the prepared counter (changed as the stream runs).
  cap_keystream(longnumber& counter, const longnumber& cap_key);
  ~cap_keystream();
  cap_keystream(const cap_keystream&) = delete;
  cap_keystream& operator=(const cap_keystream&) = delete;
  // The next keystream byte; false when a block cannot be made.
  bool next(unsigned char& b);

 private:
  bool refill();
  longnumber& counter_;
  const longnumber& key_;
  unsigned char block_[cap_counter_len];
  uint32_t pos_;
};

// Removes a NADA cap from the capped file into the snippet (through the end
// mark, at most 3000 bytes; with header_only 0 the rest of the file follows
// unchanged).  cap_len := salt + counter + decapped bytes.  1 or 0.
int decap_file(const wxString& word, const wxString& capped_path, const wxString& snippet_path,
               const wxString& end_mark, const ell_point& recipient, uint32_t& cap_len,
               int verbose, int header_only, int legacy);
