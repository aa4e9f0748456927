// Store locks: the legacy lock form (path + suffix) and the authenticated
// container (path + "_cph").
//
// Container: a text header, then the cipher body of the header's algorithm
// with the header's engine values under the key's significant bytes:
//
//   "cph_version: 1\n"
//   "algo: " identifier " " half block " " Feistel rounds " " develop rounds "\n"
//   "nonce: " 64 lowercase hex digits (32 pool bytes) "\n"
//   "mac_algo: " MAC identifier "\n"
//   "mac: " MAC as lowercase hex, most significant byte first "\n"
//
// MAC key: the key's significant bytes repeated to 64 bytes (or kept when
// longer) and co-developed (co_develop_ln2, 2 rounds, 3 lanes, key byte 1)
// with the header from its first byte up to and including "mac: ", so that
// version, algorithm, engine values, nonce and MAC identifier are all bound.
// MAC: get_lonu_mac of the body under that key; the writer computes it over
// the body alone (skip 0), the reader over the container skipping the header.
#include "filecipher/lockfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/secure.h"
#include "common/text_helpers.h"
#include "common/text_scan.h"
#include "filecipher/filecipher_internal.h"
#include "hashes/lonu_mac.h"
#include "longnumber/longnumber.h"

using namespace ward;

namespace {

const char* const legacy_algo = "Nzjab_6_2";  // the legacy store form converted once
const char* const container_algo = "A_erm_8x";
const char* const mac_algo = "sha4";
constexpr std::size_t nonce_bytes = 32;
constexpr std::size_t mac_key_bytes = 64;
constexpr std::size_t max_header = 1024;

const char* const old_cipher_alert = "Alert! \n old cipher possibly not deleted!\n clean manually!";
const char* const original_alert = "Alert! \n original possibly not deleted!\n must clean manually!";

void red_alert() {
  lk::alert_box(
      "ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive file-fragments "
      "mandatory!!",
      "RED ALERT:");
}

// The plain file goes; false (after the alert) when it stays.
bool remove_plain(const wxString& path) {
  if (remove_file(path)) return true;
  info_box(tr(original_alert));
  return false;
}

// After a successful unlock the locked form goes when asked.  When it
// cannot be removed the unlock fails, and the plain copy, which the caller
// will then not lock again, is removed too.
bool remove_locked_form(const wxString& locked, const wxString& plain) {
  if (remove_file(locked)) return true;
  info_box(tr(old_cipher_alert));
  remove_file(plain);
  return false;
}

// The lock writes only "sha4".
bool mac_algo_known(const std::string& id) { return id == mac_algo; }

// ---- container header -------------------------------------------------------

struct cph_header {
  std::string algo, mac_algo, mac_hex;
  int32_t half_block = 0, rounds = 0, develop_rounds = 0;
  std::string signed_part;  // header bytes up to and including "mac: "
  std::size_t length = 0;   // header bytes, the body follows
};

std::string header_start(const std::string& algo, const engine_params& p,
                         const unsigned char* nonce, const std::string& mac_id) {
  return "cph_version: 1\nalgo: " + algo + " " + std::to_string(p.block_arg) + " " +
         std::to_string(p.rounds) + " " + std::to_string(p.round_param) + "\nnonce: " +
         hex_bytes(nonce, nonce_bytes) + "\nmac_algo: " + mac_id + "\nmac: ";
}

// "key: value" where the reader stands, the value up to the line end; false
// when absent.
bool take_line(text_scan& sc, const char* key, std::string& value) {
  return sc.lit(key) && sc.lit(": ") && sc.rest_of_line(value);
}

bool small_number(const std::string& s, int32_t& v) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  v = std::atoi(s.c_str());
  return true;
}

// The header at the start of s (at most max_header bytes are looked at).
bool parse_header_text(const std::string& s, cph_header& h) {
  text_scan sc(s);
  std::string version, algo_line, nonce;
  if (!take_line(sc, "cph_version", version) || version != "1") return false;
  if (!take_line(sc, "algo", algo_line)) return false;
  if (!take_line(sc, "nonce", nonce) || nonce.size() != 2 * nonce_bytes) return false;
  if (!take_line(sc, "mac_algo", h.mac_algo) || !mac_algo_known(h.mac_algo)) return false;
  h.signed_part = s.substr(0, sc.pos()) + "mac: ";
  if (!take_line(sc, "mac", h.mac_hex)) return false;
  h.length = sc.pos();
  if (h.length > max_header) return false;
  // algo line: identifier and three numbers, single blanks
  std::vector<std::string> parts;
  std::size_t a = 0, b;
  while ((b = algo_line.find(' ', a)) != std::string::npos) {
    parts.push_back(algo_line.substr(a, b - a));
    a = b + 1;
  }
  parts.push_back(algo_line.substr(a));
  if (parts.size() != 4 || !find_cipher(wxString::FromUTF8(parts[0].c_str()))) return false;
  h.algo = parts[0];
  if (!small_number(parts[1], h.half_block) || !small_number(parts[2], h.rounds) ||
      !small_number(parts[3], h.develop_rounds))
    return false;
  // Only the engine values the lock writes for the identifier: no header can
  // make the engines run for long.
  const engine_params written = lk::lock_params(wxString::FromUTF8(h.algo.c_str()), 0);
  return h.half_block == written.block_arg && h.rounds == written.rounds &&
         h.develop_rounds == written.round_param;
}

bool parse_header(const wxString& path, cph_header& h) {
  std::FILE* f = open_file(path, "rb");
  if (!f) return false;
  std::string s(max_header, '\0');
  s.resize(std::fread(&s[0], 1, max_header, f));
  std::fclose(f);
  return parse_header_text(s, h);
}

// The MAC key from the key bytes and the signed part of the header.
bool make_mac_key(const secret_bytes& k, const std::string& signed_part, longnumber& mk) {
  if (k.empty()) return false;
  std::size_t n = std::max<std::size_t>(mac_key_bytes, static_cast<std::size_t>(k.size()));
  std::vector<unsigned char> state(n);
  for (std::size_t i = 0; i < n; ++i) state[i] = k.data()[i % static_cast<std::size_t>(k.size())];
  int ok = co_develop_ln2(state.data(), static_cast<int32_t>(n),
                          reinterpret_cast<const unsigned char*>(signed_part.data()),
                          static_cast<int32_t>(signed_part.size()), 2, 3, 1);
  bool set = ok && mk.set_bytes(state.data(), static_cast<uint32_t>(n));
  wipe(state.data(), state.size());
  return set;
}

bool body_mac(const wxString& file, int32_t skip, const secret_bytes& k, const std::string& id,
              const std::string& signed_part, longnumber& mac) {
  longnumber mk(8);
  bool ok = make_mac_key(k, signed_part, mk) &&
            get_lonu_mac(mac, file, mk, 64, wxString::FromUTF8(id.c_str()), false, skip);
  mk.wipe();
  return ok;
}

// Writes path + "_cph" from the plain file; nothing is replaced on failure.
bool write_container(const wxString& path, const longnumber& key, const wxString& algo,
                     int progress) {
  const secret_bytes k = lk::key_bytes(key);
  const engine_params p = lk::lock_params(algo, progress);
  const wxString container = path + wxT("_cph");
  const wxString body = make_temp_file(lk::folder_of(path), wxT(".cph_body"));
  if (body.empty()) return false;
  bool ok = encipher_file(path, body, algo, k.data(), k.size(), p) == cipher_status::ok;
  if (ok) {
    unsigned char nonce[nonce_bytes];
    ward::random_bytes(nonce, nonce_bytes);
    const std::string head = header_start(std::string(algo.utf8_str()), p, nonce, mac_algo);
    longnumber mac(8);
    ok = body_mac(body, 0, k, mac_algo, head, mac);
    std::wstring hex;
    ok = ok && mac.to_hex_msb(hex);
    if (ok) {
      atomic_file af(container);
      ok = af.ok() && af.write(head + std::string(hex.begin(), hex.end()) + "\n") &&
           lk::copy_file_into(body, af.stream()) && af.commit();
      if (!ok) af.discard();
    }
  }
  remove_file(body);
  return ok;
}

// The stored MAC must be the writer's exact text (lowercase, no leading
// zeros), so that every changed header byte is caught; compared in constant
// time.
bool same_mac_text(longnumber& fresh, const std::string& stored) {
  std::wstring hex;
  if (!fresh.to_hex_msb(hex)) return false;
  const std::string text(hex.begin(), hex.end());
  return equal_bytes(text.data(), text.size(), stored.data(), stored.size());
}

// Checks the container's MAC; false for a mismatch or an unreadable header.
bool container_intact(const wxString& container, const secret_bytes& k, const cph_header& h) {
  longnumber fresh(8);
  return body_mac(container, static_cast<int32_t>(h.length), k, h.mac_algo, h.signed_part,
                  fresh) &&
         same_mac_text(fresh, h.mac_hex);
}

// The MAC of a body held in memory ("sha2" and "sha4").
bool body_mac_bytes(const unsigned char* body, std::size_t n, const secret_bytes& k,
                    const std::string& id, const std::string& signed_part, longnumber& mac) {
  longnumber mk(8);
  bool ok = make_mac_key(k, signed_part, mk) &&
            get_lonu_mac_bytes(mac, body, n, mk, wxString::FromUTF8(id.c_str()));
  mk.wipe();
  return ok;
}

engine_params header_params(const cph_header& h, bool progress) {
  engine_params p;
  p.block_arg = h.half_block;
  p.rounds = h.rounds;
  p.round_param = h.develop_rounds;
  p.progress = progress;
  return p;
}

// No container: the legacy "_c3" store is unlocked and, unless the caller
// removes the locked form, stored as a container at once.
bool convert_legacy(const wxString& path, const longnumber& key, int verbose, int remove) {
  const wxString legacy_suffix = wxT("_c3");
  if (!file_exists(path + legacy_suffix)) {
    if (verbose) show_message(tr("cipher does not exist!\n Do nothing."), 3);
    return false;
  }
  const wxString legacy = wxString::FromAscii(legacy_algo);
  if (!unlock_file_legacy(path, key, legacy, 0, remove)) {
    info_box(tr("cannot unlock, fatal error."));
    return false;
  }
  if (!remove) {
    // The legacy form goes only once its container is in place.
    if (write_container(path, key, wxString::FromAscii(container_algo), 0)) {
      if (!remove_file(path + legacy_suffix)) info_box(tr(old_cipher_alert));
      report_store_conversions(1);
    } else {
      info_box(tr("Error in locking file 8-O"));
    }
  }
  show_message(tr("Conversion successful :-)"), 3);
  return true;
}

}  // namespace

// ---- legacy lock form ---------------------------------------------------------

bool unlock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                        int progress, int remove_cipher) {
  if (lk::path_refused(path)) return false;
  const cipher_entry* e = find_cipher(algo);
  if (!e) {
    info_box(tr("Alert! Unknown Algorithm, \nCannot unlock!"));
    return false;
  }
  const wxString cipher = path + wxString::FromAscii(e->suffix);
  const secret_bytes k = lk::key_bytes(key);
  cipher_status st = decipher_file(0, cipher, path, algo, k.data(), k.size(),
                                   lk::lock_params(algo, progress));
  if (st != cipher_status::ok) {
    // A missing file and a failed write have been reported as such.
    if (st != cipher_status::no_input && st != cipher_status::write_failed &&
        st != cipher_status::aborted)
      lk::alert_box("error deciphering, \n cannot proceed! \n cipherfile corrupted?",
                    "Grave Problem:");
    return false;
  }
  return !remove_cipher || remove_locked_form(cipher, path);
}

bool unlock_file_legacy_keep(const wxString& path, const longnumber& key, const wxString& algo,
                             int progress) {
  return unlock_file_legacy(path, key, algo, progress, 0);
}

bool lock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                      int progress) {
  if (lk::path_refused(path)) return false;
  const cipher_entry* e = find_cipher(algo);
  const secret_bytes k = lk::key_bytes(key);
  cipher_status st = cipher_status::unknown_cipher;
  if (!e)
    info_box(tr("unknown algorithm! \n aborting (1)"));
  else
    st = encipher_file(path, path + wxString::FromAscii(e->suffix), algo, k.data(), k.size(),
                       lk::lock_params(algo, progress));
  if (st != cipher_status::ok) {
    if (st != cipher_status::aborted) red_alert();  // the caller says that it stopped
    return false;
  }
  return remove_plain(path);
}

bool relock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                        int progress) {
  const cipher_entry* e = find_cipher(algo);
  if (!e) {
    info_box(tr("unknown algorithm! \n aborting (1)"));
    return false;
  }
  if (lk::path_refused(path)) return false;
  if (file_exists(path + wxString::FromAscii(e->suffix))) return remove_plain(path);
  return lock_file_legacy(path, key, algo, progress);
}

// ---- container form -------------------------------------------------------------

bool unlock_file(const wxString& path, const longnumber& key, int verbose, int strict,
                 int remove_container) {
  if (lk::path_refused(path)) return false;
  if (file_exists(path))
    show_message(tr("Uups!?!  Plaintext already exists 8-O\n") + path + tr(" will be overwritten "),
                 5);
  const wxString container = path + wxT("_cph");
  if (!file_exists(container)) return convert_legacy(path, key, verbose, remove_container);

  auto fail = []() {
    info_box(tr("Error in unlocking file 8-O"));
    return false;
  };
  const secret_bytes k = lk::key_bytes(key);
  cph_header h;
  const bool readable = parse_header(container, h);
  if (!readable || !container_intact(container, k, h)) {
    info_box(tr("severe warning!\ncipher integrity violated!"));
    if (!readable || strict) return fail();
    if (!ask_yes_no(tr("Cannot verify Cipher Integrity!!\nOnly click OK if you know how this "
                       "came about:\nTake the risk and try to decipher anyways?")))
      return fail();
  } else if (verbose) {
    show_message(tr("cipher integrity verified :-)"), 1);
  }
  if (decipher_file(static_cast<long long>(h.length), container, path,
                    wxString::FromUTF8(h.algo.c_str()), k.data(), k.size(),
                    header_params(h, verbose != 0)) != cipher_status::ok)
    return fail();
  if (remove_container && !remove_locked_form(container, path)) return false;
  if (verbose) show_message(tr("file unlocked :-)"), 1);
  return true;
}

bool unlock_file_keep(const wxString& path, const longnumber& key, int verbose, int strict) {
  return unlock_file(path, key, verbose, strict, 0);
}

bool lock_file(const wxString& path, const longnumber& key, const wxString& algo, int verbose) {
  if (lk::path_refused(path)) return false;
  if (!file_exists(path)) {
    show_message(tr("cannot encipher!\nPlaintext not found!"), 3);
    return false;
  }
  if (!write_container(path, key, algo, verbose)) {
    info_box(tr("Error in locking file 8-O"));
    red_alert();
    return false;
  }
  return remove_plain(path);
}

bool relock_file(const wxString& path, const longnumber& key, const wxString& algo,
                 int progress) {
  if (lk::path_refused(path)) return false;
  if (file_exists(path + wxT("_cph"))) return remove_plain(path);
  return lock_file(path, key, algo, progress);
}

// ---- stores held in memory ------------------------------------------------------

namespace {

bool refuse_container() {
  info_box(tr("severe warning!\ncipher integrity violated!"));
  info_box(tr("Error in unlocking file 8-O"));
  return false;
}

// Checks and deciphers container bytes; path (may be empty) serves the MAC
// identifiers that are computed over a file only.
bool open_container(const std::string& container, const wxString& path, const longnumber& key,
                    std::string& plain) {
  plain.clear();
  cph_header h;
  if (!parse_header_text(container.substr(0, max_header), h)) return refuse_container();
  const secret_bytes k = lk::key_bytes(key);
  const unsigned char* body = reinterpret_cast<const unsigned char*>(container.data()) + h.length;
  const std::size_t body_size = container.size() - h.length;
  longnumber fresh(8);
  const bool in_memory = h.mac_algo == "sha4" || h.mac_algo == "sha2";
  const bool mac_ok =
      in_memory ? body_mac_bytes(body, body_size, k, h.mac_algo, h.signed_part, fresh)
                : !path.empty() && body_mac(path, static_cast<int32_t>(h.length), k, h.mac_algo,
                                            h.signed_part, fresh);
  if (!mac_ok || !same_mac_text(fresh, h.mac_hex)) return refuse_container();
  secret_bytes out;
  memory_source src(body, body_size);
  memory_sink sink(out);
  if (decipher_stream(wxString::FromUTF8(h.algo.c_str()), k.data(), k.size(),
                      header_params(h, false), src, sink) != cipher_status::ok) {
    info_box(tr("Error in unlocking file 8-O"));
    return false;
  }
  plain.assign(reinterpret_cast<const char*>(out.data()), out.size());
  return true;
}

}  // namespace

bool lock_container_bytes(const std::string& plain, const longnumber& key, const wxString& algo,
                          std::string& container) {
  container.clear();
  const secret_bytes k = lk::key_bytes(key);
  const engine_params p = lk::lock_params(algo, 0);
  secret_bytes body;
  memory_source src(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  memory_sink sink(body);
  bool ok = find_cipher(algo) &&
            encipher_stream(algo, k.data(), k.size(), p, src, sink) == cipher_status::ok;
  if (ok) {
    unsigned char nonce[nonce_bytes];
    ward::random_bytes(nonce, nonce_bytes);
    const std::string head = header_start(std::string(algo.utf8_str()), p, nonce, mac_algo);
    longnumber mac(8);
    std::wstring hex;
    ok = body_mac_bytes(body.data(), body.size(), k, mac_algo, head, mac) && mac.to_hex_msb(hex);
    if (ok) {
      container.reserve(head.size() + hex.size() + 1 + body.size());
      container = head + std::string(hex.begin(), hex.end()) + "\n";
      container.append(reinterpret_cast<const char*>(body.data()), body.size());
    }
  }
  if (!ok) {
    container.clear();
    info_box(tr("Error in locking file 8-O"));
  }
  return ok;
}

bool unlock_container_bytes(const std::string& container, const longnumber& key,
                            std::string& plain) {
  return open_container(container, wxString(), key, plain);
}

bool unlock_container_to_memory(const wxString& container_path, const longnumber& key,
                                std::string& plain) {
  plain.clear();
  if (lk::path_refused(container_path)) return false;
  std::string bytes;
  if (!read_file(container_path, bytes)) {
    info_box(tr("Error in unlocking file 8-O"));
    return false;
  }
  return open_container(bytes, container_path, key, plain);
}

namespace {

// The legacy-locked body in src deciphered into plain; a body that does
// not decipher sets *undecipherable quietly when given, else the alert.
bool unlock_legacy_source(byte_source& src, const longnumber& key, const wxString& algo,
                          std::string& plain, bool* undecipherable) {
  const secret_bytes k = lk::key_bytes(key);
  secret_bytes out;
  memory_sink sink(out);
  engine_params params = lk::lock_params(algo, 0);
  params.quiet = undecipherable != nullptr;  // the caller tells of a failure
  if (decipher_stream(algo, k.data(), k.size(), params, src, sink) != cipher_status::ok) {
    if (undecipherable)
      *undecipherable = true;
    else
      lk::alert_box("error deciphering, \n cannot proceed! \n cipherfile corrupted?",
                    "Grave Problem:");
    return false;
  }
  plain.assign(reinterpret_cast<const char*>(out.data()), out.size());
  return true;
}

}  // namespace

bool unlock_legacy_to_memory(const wxString& locked_path, const longnumber& key,
                             const wxString& algo, std::string& plain, bool* undecipherable) {
  plain.clear();
  if (lk::path_refused(locked_path)) return false;
  if (!find_cipher(algo)) {
    info_box(tr("Alert! Unknown Algorithm, \nCannot unlock!"));
    return false;
  }
  file_source src(locked_path);
  if (!src.ok()) {
    show_message(tr("File does not exist!!\nAborting."), 2);
    return false;
  }
  return unlock_legacy_source(src, key, algo, plain, undecipherable);
}

bool lock_legacy_bytes(const std::string& plain, const longnumber& key, const wxString& algo,
                       std::string& locked) {
  locked.clear();
  if (!find_cipher(algo)) {
    info_box(tr("unknown algorithm! \n aborting (1)"));
    return false;
  }
  const secret_bytes k = lk::key_bytes(key);
  secret_bytes out;
  memory_sink sink(out);
  memory_source src(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  if (encipher_stream(algo, k.data(), k.size(), lk::lock_params(algo, 0), src, sink) !=
      cipher_status::ok)
    return false;
  locked.assign(reinterpret_cast<const char*>(out.data()), out.size());
  return true;
}

bool unlock_legacy_bytes(const std::string& locked, const longnumber& key, const wxString& algo,
                         std::string& plain, bool* undecipherable) {
  plain.clear();
  if (!find_cipher(algo)) {
    info_box(tr("Alert! Unknown Algorithm, \nCannot unlock!"));
    return false;
  }
  memory_source src(reinterpret_cast<const unsigned char*>(locked.data()), locked.size());
  return unlock_legacy_source(src, key, algo, plain, undecipherable);
}

namespace {
bool conversion_shown = false;
}  // namespace

void reset_conversion_notice() { conversion_shown = false; }

void report_store_conversions(int count) {
  if (conversion_shown || count <= 0) return;
  conversion_shown = true;
  if (count == 1)
    info_box(tr("No container found:\nthe store was converted once\nfrom its legacy lock form."));
  else
    info_box(wxString::Format(
        tr("No container found:\n%d stores were converted once\nfrom their legacy lock form."),
        count));
}
