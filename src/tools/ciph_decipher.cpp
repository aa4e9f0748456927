// Reading a password cipher file: the header before the marker, the key, the
// MAC over the body, and only then the plain file, written beside its target
// and renamed over it when complete.  The cipher file is never changed.
#include <climits>
#include <cstdio>
#include <memory>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/splice.h"
#include "elliptic/elliptic.h"
#include "tools/tools_internal.h"

namespace ward::tools {

using namespace detail;

namespace {

const char* const rejected =
    "Wrong password or violation of ciphertext integrity!\ndeciphering rejected!";

// The checks before the header is read: name length, presence, marker.
// marker_end: the offset just past the marker.
bool find_header(const wxString& name, int32_t& marker_end) {
  if (name.length() > ciph_name_chars) {
    info_box(tr("filename too long, aborting"));
    return false;
  }
  if (!file_exists(name)) {
    show_message(tr("File does not exist!\n Do nothing."), 4);
    return false;
  }
  if (!seek_terminator(name, wxString::FromAscii(ciph_marker), &marker_end, ciph_marker_limit)) {
    show_message(tr("header mark not found!\naborting"), 5);
    return false;
  }
  return true;
}

// The bytes of the file up to the end of the marker: the scans never read
// past it.
bool read_head(const wxString& name, int32_t marker_end, std::string& head) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open_file(name, "rb"), &std::fclose);
  if (!f) return false;
  head.resize(static_cast<std::size_t>(marker_end));
  return std::fread(&head[0], 1, head.size(), f.get()) == head.size();
}

// The steps both readers begin with: the header found and read into head,
// its first lines scanned by scan (which reads head).  open_failed: the
// report of an unreadable file.
bool read_first_part(const ciph_inputs& in, const wxString& open_failed, int32_t& marker_end,
                     std::string& head, text_scan& scan, first_lines& first,
                     longnumber* header_salt) {
  if (!find_header(in.file, marker_end)) return false;
  if (!read_head(in.file, marker_end, head)) {
    show_message(open_failed, 4);
    return false;
  }
  if (!in.domain) {
    info_box(tr("Fatal error in kyprep!!"));
    return false;
  }
  return read_first_lines(scan, *in.domain, first, header_salt);
}

ciph_outcome decipher_body(const wxString& name, long long start, const ciph_algo& algo,
                           const longnumber& K, const char* done) {
  wxString out;
  if (!output_name(name, algo, out) ||
      decipher_file(start, name, out, wxString::FromAscii(algo.identifier), K.data, ciph_keylen,
                    engine_values(algo)) != cipher_status::ok) {
    if (cancel_requested()) return aborted_run(ciph_decipher_aborted);
    info_box(tr("deciphering FAILED!"));
    return ciph_outcome::failed;
  }
  show_message(tr(done), 1);
  return ciph_outcome::written;
}

}  // namespace

ciph_outcome decipher_ciph(const ciph_inputs& in, longnumber* header_salt) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  const wxString& name = in.file;
  if (!name.EndsWith(wxT("ciph"))) show_message(tr("warning: \nDeciphering a non-cipher !?!"), 4);
  int32_t marker_end = 0;
  std::string head;
  text_scan scan(head);
  first_lines first;
  if (!read_first_part(in, tr("Error: couldnt open file: ") + name + tr("\n aborting"), marker_end,
                       head, scan, first, header_salt))
    return ciph_outcome::stopped;
  std::string word, mac_hash, mac_hex, nonce_hex, plsc_hex;
  if (!scan.token(10, overlong::split, word)) {
    show_message(tr("Warning, broken header file!\nAborting."), 2);
    return ciph_outcome::stopped;
  }
  if (word != "MAC:") {
    show_message(tr("Warning, no integrity check possible"), 2);
    return ciph_outcome::older_form;
  }
  longnumber stored_mac, N, P;
  scan.ws();
  if (!scan.token(400, overlong::split, mac_hash)) {
    show_message(tr("error reading MAC type\n will not decipher."), 4);
    return ciph_outcome::stopped;
  }
  if (!scan.token(1000, overlong::split, mac_hex) || !hex_number(mac_hex, stored_mac)) {
    show_message(tr("error reading MAC value\n will not decipher."), 2);
    return ciph_outcome::stopped;
  }
  scan.ws();
  if (!scan.lit("nonce:") || !scan.token(1000, overlong::split, nonce_hex) ||
      !hex_number(nonce_hex, N)) {
    show_message(tr("error reading nonce value\n will not decipher."), 2);
    return ciph_outcome::stopped;
  }
  scan.ws();
  const bool camouflage = scan.lit("plsc:") && scan.token(1000, overlong::split, plsc_hex);
  if (camouflage) {
    if (!hex_number(plsc_hex, P)) {
      show_message(tr(rejected), 2);
      return ciph_outcome::stopped;
    }
    show_message(tr("found PLSC"), 1);
  }

  run_keys keys;
  keys.password = cut_password(in.password);
  const int pos = find_ciph_algo(first.algo);
  if (pos < 0) {
    info_box(tr("No valid or known algorithm specified! \nAborting."));
    return ciph_outcome::stopped;
  }
  const ciph_algo& algo = ciph_algo_at(pos);
  if (!derive_key(keys.K, keys.password, first.salt, first.stretch, in.legacy, in.domain))
    return ciph_outcome::stopped;

  long long start = marker_end;
  if (camouflage) {
    camouflage_key(keys.K, keys.Kp);
    P.lonu_decipher(keys.Kp, wxT("vlightx"));
    keys.Kp.wipe();
    start += camouflage_count(P);
  }
  N.recount(1);
  mac_key(keys.K, N, keys.M);
  const wxString header_hash = wxString::FromUTF8(mac_hash.c_str());
  if (header_hash != wxString::FromAscii(algo.mac_hash))
    show_message(tr("Warning!\n Unusual selection of MAC-Algortihm !?!"), 4);
  // A body start at or past the end would hash nothing: the keyed hash then
  // gives a fixed value that a crafted header could carry.
  longnumber mac;
  if (start >= file_size(name) || start > INT32_MAX ||
      !body_mac(mac, name, keys.M, algo, header_hash, static_cast<int32_t>(start)) ||
      !same_mac(mac, stored_mac)) {
    if (cancel_requested()) return aborted_run(ciph_decipher_aborted);
    show_message(tr(rejected), 2);
    return ciph_outcome::stopped;
  }
  keys.M.wipe();
  return decipher_body(name, start, algo, keys.K, "deciphered.");
}

ciph_outcome decipher_ciph_older(const ciph_inputs& in, longnumber* header_salt) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  const wxString& name = in.file;
  if (!name.EndsWith(wxT(".ciph")))
    show_message(tr("warning: \nDeciphering a non-cipher !?!"), 4);
  int32_t marker_end = 0;
  std::string head;
  text_scan scan(head);
  first_lines first;
  if (!read_first_part(in, tr("error opening head-file of cipher"), marker_end, head, scan, first,
                       header_salt))
    return ciph_outcome::stopped;
  const int pos = find_ciph_algo(first.algo);
  if (pos < 0 || !ciph_algo_at(pos).older_form) {
    info_box(tr("No valid or known algorithm specified! \nAborting."));
    return ciph_outcome::stopped;
  }
  // Nothing checks this form's integrity: the user decides.
  if (ask_yes_no(tr("Warning, no integrity check possible:\nthis older cipher form has no MAC,\n"
                    "a wrong password or an altered file\nmay go unnoticed.\n"
                    "Decipher anyway?")) != 1)
    return ciph_outcome::stopped;
  run_keys keys;
  keys.password = cut_password(in.password);
  if (!derive_key(keys.K, keys.password, first.salt, first.stretch, false, in.domain))
    return ciph_outcome::stopped;
  return decipher_body(name, marker_end, ciph_algo_at(pos), keys.K, "deciphered");
}

}  // namespace ward::tools
