// Writing a password cipher file in one pass: the cipher file is written
// into a temporary file beside its target (header with room for the MAC,
// marker, camouflage bytes, then the body straight from the file engine),
// the MAC taken over the body there, the header written over its room, and
// the file renamed over the target only when complete.  The plain file is
// never changed, and no other file is written.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "elliptic/elliptic.h"
#include "tools/tools_internal.h"

namespace ward::tools {

using namespace detail;

namespace {

// J := b3 + floor(sqrt((256 b1 + b2) L / 20003)) from three pool bytes.
uint32_t draw_camouflage_count(long long length) {
  const unsigned b1 = random_byte();
  const unsigned b2 = random_byte();
  const unsigned b3 = random_byte();
  const double r = std::sqrt((256.0 * b1 + b2) * static_cast<double>(length) / 20003.0);
  return b3 + static_cast<uint32_t>(r);
}

// Hex digits of a MAC whose top byte is not zero: 48 bytes, or the whole of
// a shorter hash ("sha2": 32 bytes).
std::size_t full_mac_digits(const ciph_algo& algo) {
  return std::string(algo.mac_hash) == "sha2" ? 64 : 2 * ciph_mac_bytes;
}

struct header_values {
  std::string salt, nonce, plsc;  // plsc empty without camouflage
  const ciph_algo* algo;
  int32_t stretch;
  std::string domain;
};

std::string header_text(const header_values& v, const std::string& mac) {
  std::string h;
  h += "salt: " + v.salt + " \n";
  h += std::string("algo: ") + v.algo->identifier + " \n";
  h += "stretch: " + std::to_string(v.stretch) + " " + v.domain + " \n";
  h += std::string("MAC: ") + v.algo->mac_hash + "  " + mac + " \n";
  h += "nonce: " + v.nonce + " \n";
  if (!v.plsc.empty()) h += "plsc: " + v.plsc + " \n";
  return h;
}

bool write_front(atomic_file& out, const std::string& header,
                 const std::vector<unsigned char>& camouflage) {
  return out.write(header) && out.write(ciph_marker, sizeof ciph_marker - 1) &&
         out.write(camouflage.data(), camouflage.size());
}

// A MAC with zero top bytes prints shorter than the room left for it: the
// file is written again with the header that fits, the body copied over.
bool rewrite_with(const wxString& target, const std::string& header,
                  const std::vector<unsigned char>& camouflage, atomic_file& first,
                  long long body_start) {
  atomic_file out(target);
  file_source body(first.temp_path(), body_start);
  std::vector<unsigned char> buf(1u << 20);
  bool ok = out.ok() && body.ok() && write_front(out, header, camouflage);
  for (std::size_t n; ok && (n = body.read(buf.data(), buf.size())) > 0;) ok = out.write(buf.data(), n);
  ok = ok && !body.failed() && out.commit();
  if (!ok) out.discard();
  return ok;
}

}  // namespace

ciph_outcome encipher_ciph(const ciph_inputs& in) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  const wxString& name = in.file;
  if (!file_exists(name)) {
    show_message(tr("File does not exist!\n Do nothing."), 4);
    return ciph_outcome::stopped;
  }
  uint32_t J = 0;
  longnumber P;
  if (in.camouflage) {
    J = draw_camouflage_count(file_size(name));
    P.makerandom(32);
    for (int i = 0; i < 4; ++i) P.data[i] = static_cast<unsigned char>(J >> (8 * i));
    P.counted = 0;
    P.recount(1);
  }
  if (name.EndsWith(wxT("ciph")))
    show_message(tr("warning: \nEnciphering a cipher !?!"), 4);
  if (name.length() > ciph_name_chars) {
    info_box(tr("filename too long, aborting"));
    return ciph_outcome::stopped;
  }
  run_keys keys;
  keys.password = cut_password(in.password);
  longnumber salt;
  if (!ciph_salt_from_hex(in.salt_hex, salt)) {
    show_message(tr("error reading salt"), 4);
    return ciph_outcome::stopped;
  }
  if (in.pos < 0 || in.pos >= ciph_algo_count) {
    info_box(tr("No valid algorithm specified! \nAborting."));
    return ciph_outcome::stopped;
  }
  const ciph_algo& algo = ciph_algo_at(in.pos);
  if (!derive_key(keys.K, keys.password, salt, in.stretch, in.legacy, in.domain))
    return ciph_outcome::stopped;

  header_values v{std::string(in.salt_hex.utf8_str()), {}, {}, &algo, in.stretch,
                  std::string(in.domain->name.utf8_str())};
  if (in.camouflage) {
    camouflage_key(keys.K, keys.Kp);
    P.lonu_encipher(keys.Kp, wxT("vlightx"));
    keys.Kp.wipe();
    v.plsc = hex_of(P);
  }
  longnumber N;
  N.makerandom(ciph_nonce_bytes);
  v.nonce = hex_of(N);
  mac_key(keys.K, N, keys.M);
  std::vector<unsigned char> camouflage(J);
  for (unsigned char& b : camouflage) b = random_byte();

  // Header with room for a full-length MAC, marker, camouflage, body.
  const wxString target = name + ciph_suffix;
  const std::string room = header_text(v, std::string(full_mac_digits(algo), '0'));
  const long long body_start = static_cast<long long>(room.size() + sizeof ciph_marker - 1 + J);
  atomic_file out(target);
  bool ok = out.ok() && write_front(out, room, camouflage);
  if (ok) {
    file_source plain(name);
    atomic_sink sink(out);
    ok = plain.ok() && encipher_stream(wxString::FromAscii(algo.identifier), keys.K.data,
                                       ciph_keylen, engine_values(algo), plain,
                                       sink) == cipher_status::ok;
  }
  keys.K.wipe();
  if (!ok) {
    out.discard();
    if (cancel_requested()) return aborted_run(ciph_encipher_aborted);
    info_box(tr("enciphering FAILED!"));
    return ciph_outcome::stopped;
  }
  show_message(tr("enciphered"), 1);

  longnumber mac;
  ok = std::fflush(out.stream()) == 0 &&
       body_mac(mac, out.temp_path(), keys.M, algo, wxString::FromAscii(algo.mac_hash),
                static_cast<int32_t>(body_start));
  if (ok) {
    const std::string header = header_text(v, hex_of(mac));
    if (header.size() == room.size())
      ok = fseeko(out.stream(), 0, SEEK_SET) == 0 && out.write(header) && out.commit();
    else
      ok = rewrite_with(target, header, camouflage, out, body_start);
  }
  out.discard();
  if (!ok && cancel_requested()) return aborted_run(ciph_encipher_aborted);
  if (!ok) {
    show_message(tr("Error!\nFailed to create ciph-file from components"), 20);
    return ciph_outcome::failed;
  }
  show_message(tr("salted and stretched cipher *_ciph created \nnext to original file!"), 2);
  return ciph_outcome::written;
}

}  // namespace ward::tools
