// The writer of elliptic cipher files, one run per route.
//
// Key agreement on the recipient's domain D (base point G of order q):
//   k  from the pool (uniform in [1, q), or |q| - 1 random bytes)
//   P = k G, body key = the significant bytes of x(P), four zero bytes behind
//   B = k A, the only agreement value the file carries
// Every random byte comes from the pool in the route's order (ellcipher.h).
// The working files (inner stream, body, header, the growing cipher file)
// are private temporary files beside the plain file and the target; the
// target is replaced only by the finished file.
#include <cstdio>
#include <vector>

#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "common/splice.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"
#include "filecipher/lockfile.h"
#include "randpool/randpool.h"

namespace ward::ellcipher {

namespace {

unsigned char pool_byte() { return randpool::get_byte(global_pool); }

wxString folder_of(const wxString& path) {
  const wxString dir = wxFileName(path).GetPath();
  return dir.empty() ? wxString(wxT(".")) : dir;
}

// The files of one run; whatever is left of them goes when the run ends.
class working_files {
 public:
  working_files() = default;
  working_files(const working_files&) = delete;
  working_files& operator=(const working_files&) = delete;
  ~working_files() {
    for (const wxString& p : paths_) remove_file(p);
  }
  // A new private file in dir, named prefix + a unique ending; empty (after
  // the message) when it cannot be made.
  wxString make(const wxString& dir, const wxString& prefix) {
    const wxString p = make_temp_file(dir, prefix);
    if (p.empty())
      show_message(tr("could not create a working file in\n") + dir + tr("\naborting!"), 5);
    else
      paths_.push_back(p);
    return p;
  }
  void add(const wxString& p) { paths_.push_back(p); }

 private:
  std::vector<wxString> paths_;
};

// path := text, followed by the bytes of the file `then` when one is named.
bool write_working_file(const wxString& path, const std::string& text,
                        const wxString& then = wxString()) {
  std::FILE* out = open_file(path, "wb");
  bool ok = out && write_all(out, text.data(), text.size());
  if (ok && !then.empty()) {
    std::FILE* in = open_file(then, "rb");
    ok = in != nullptr;
    std::vector<unsigned char> buf(1u << 16);
    std::size_t n;
    while (ok && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
      ok = write_all(out, buf.data(), n);
    if (in) {
      ok = ok && !std::ferror(in);
      std::fclose(in);
    }
    ward::wipe(buf);
  }
  if (out) ok = (std::fclose(out) == 0) && ok;
  if (!ok) show_message(tr("could not write working file!\naborting."), 5);
  return ok;
}

void incompatible_key() {
  current_responder().message_box(
      tr("Public key is incompatible with current domain\n will not encipher"), tr("Message"),
      wxOK | wxCENTRE);
}

// Everything that stops a run before anything is drawn or written.
bool refused(const cipher_request& r, const route_params& route) {
  if (!file_exists(r.plain_path)) {
    show_message(tr("file to encipher does not exist!\nDo Nothing."), 3);
    return true;
  }
  if (std::FILE* f = open_file(r.plain_path, "rb")) {
    std::fclose(f);
  } else {
    show_message(tr("wxWidgets couldn't open plainfile!\naborting."), 3);
    return true;
  }
  if (!header_word_ok(r.identifier, max_identifier_bytes)) {
    info_box(tr("No algorithm specified! \nAborting."));
    return true;
  }
  if (route.order != draw_order::header_first && !cipher_suffix(r.identifier)) {
    info_box(tr("Error 3: Unknown algorithm specifier\nmust clean up manually!"));
    return true;
  }
  // No reader could find the header's fields again.
  if (!header_word_ok(r.key_record.id, max_key_id_bytes) ||
      !header_word_ok(r.domain.name, max_domain_name_bytes)) {
    show_message(tr("Recipient key ID or domain name\ncannot be carried in a cipher header!\n"
                    "will not encipher"),
                 5);
    return true;
  }
  if (r.recipient.neutral || !r.recipient.is_on_curve(r.domain)) {
    incompatible_key();
    return true;
  }
  return false;
}

// k, the body key x(P) (four zero bytes behind) and B = k A.
struct agreement {
  longnumber k, key;
  ell_point B;
};

bool agree(const cipher_request& r, k_draw how, agreement& a) {
  const ell_domain& D = r.domain;
  a.k.lock_memory();
  a.key.lock_memory();
  if (how == k_draw::below_order_nonzero) {
    a.k.makerandom_below_nonzero(D.q);
  } else {
    const uint32_t q_bytes = D.q.recount_always();
    a.k.makerandom((int)q_bytes - 1);
  }
  ell_point P;
  P.assign(D.g);
  P.mult(a.k, D, 1);
  a.key.copy(P.x, 0);
  a.key.grow_by(4);
  a.B.assign(r.recipient);
  a.B.mult(a.k, D, 1);
  if (a.B.neutral) {
    incompatible_key();
    return false;
  }
  return true;
}

std::string tag_hex() {
  longnumber tag;
  tag.makerandom(6);
  return hex_of(tag);
}

// The outer header for B = k A as it goes into the file: clear, or under the
// cap with the word the question gives.
write_status outer_bytes(const cipher_request& r, const route_params& route, const ell_point& B,
                         std::string& out) {
  const std::string header = cipher_header_text(r.key_record.id, r.domain.name, B, r.identifier);
  if (!r.cap || route.order == draw_order::separate_file) {
    out = header;
    return write_status::written;
  }
  wxString word = wxString::FromAscii(intrinsic_word);
  bool legacy = false;
  if (r.ask_cap && r.ask_cap(word, legacy) == 0) {
    ward::wipe(word);
    show_message(tr("Aborted, do nothing!"), 3);
    return write_status::aborted;
  }
  const bool ok = write_nada_cap(out, header, word, legacy ? 1 : 0, r.key_record, route.cap);
  ward::wipe(word);
  return ok ? write_status::written : write_status::failed;
}

std::string metainfo(const std::string& lead_in, const wxString& stored_as, uint64_t filler) {
  return lead_in + " fnam: " + stored_file_name(stored_as) + std::string(filler, ' ') + " X:";
}

// b1, b2 (drawn first) and R8 (drawn when asked) of the filler count.
uint32_t draw_r16() {
  const uint32_t b1 = pool_byte();
  return 256 * b1 + pool_byte();
}

// Header first, then the engine appends the body of inner stream and plain
// file to it.
write_status run_header_first(const cipher_request& r, const route_params& route) {
  working_files work;
  const wxString stored = r.stored_as.empty() ? r.plain_path : r.stored_as;
  const wxString cipher =
      work.make(folder_of(r.target_path), wxT(".") + wxFileName(r.target_path).GetFullName() +
                                              wxT(".part"));
  if (cipher.empty()) return write_status::failed;

  const std::string tag = tag_hex();
  agreement a;
  if (!agree(r, route.k, a)) return write_status::failed;
  std::string outer;
  const write_status st = outer_bytes(r, route, a.B, outer);
  if (st != write_status::written) return st;
  if (!write_working_file(cipher, outer)) return write_status::failed;

  const std::string lead = draw_lead_in();
  uint64_t filler = 0;
  if (route.filler_divisor > 0) {
    const uint32_t r16 = draw_r16();
    const long long length = file_size(r.plain_path);
    filler = filler_count(r16, length, route.filler_divisor, pool_byte());
  }
  const wxString inner = work.make(folder_of(r.plain_path), wxT("s2nd_") + wxString::FromAscii(tag.c_str()));
  if (inner.empty() || !write_working_file(inner, metainfo(lead, stored, filler)))
    return write_status::failed;

  const engine_values v = engine_values_for(r.identifier);
  a.key.recount(1);
  const bool ok = encipher_file_hdr(cipher, inner, r.plain_path, a.key.data, (int32_t)a.key.used,
                                    v.rounds, v.develop_rounds, v.half_block, 1, r.identifier,
                                    r.progress);
  remove_file(inner);
  if (!ok) return write_status::failed;
  if (!rename_file(cipher, r.target_path)) {
    show_message(tr("could not write cipher file!\naborting."), 5);
    return write_status::failed;
  }
  return write_status::written;
}

// Inner stream with the plain bytes, locked into a body file of its own;
// then the header file, and both joined into the target.
write_status run_separate(const cipher_request& r, const route_params& route) {
  working_files work;
  const wxString stored = r.stored_as.empty() ? r.plain_path : r.stored_as;
  const wxString dir = folder_of(r.plain_path);
  const bool separate = route.order == draw_order::separate_file;

  uint32_t r16 = 0;
  if (separate && route.filler_divisor > 0) r16 = draw_r16();
  const std::string lead = draw_lead_in();
  uint64_t filler = 0;
  if (separate && route.filler_divisor > 0)
    filler = filler_count(r16, file_size(r.plain_path), route.filler_divisor, pool_byte());
  const wxString tag = separate ? wxString::FromAscii(tag_hex().c_str()) : wxString();
  agreement a;
  if (!agree(r, route.k, a)) return write_status::failed;

  const wxString inner = work.make(dir, wxT("s1") + tag);
  if (inner.empty()) return write_status::failed;
  const wxString body = inner + wxString::FromAscii(cipher_suffix(r.identifier));
  if (file_exists(body)) {  // never ours to replace
    show_message(tr("could not create a working file in\n") + dir + tr("\naborting!"), 5);
    return write_status::failed;
  }
  work.add(body);
  if (!write_working_file(inner, metainfo(lead, stored, filler), r.plain_path) ||
      !lock_file_legacy(inner, a.key, r.identifier, r.progress))
    return write_status::failed;

  std::string outer;
  const write_status st = outer_bytes(r, route, a.B, outer);
  if (st != write_status::written) return st;
  const wxString header = work.make(dir, wxT("s2") + tag);
  if (header.empty() || !write_working_file(header, outer) ||
      !splice_files(header, body, r.target_path))
    return write_status::failed;
  return write_status::written;
}

}  // namespace

route_params route_params::encipher() {
  return {draw_order::header_first, k_draw::below_order_nonzero, 16009.0,
          {4000, "Error in legacy cap preparation!\naborting!"}};
}

route_params route_params::separate_file() {
  return {draw_order::separate_file, k_draw::below_order_nonzero, 16003.0, {0, ""}};
}

route_params route_params::sign_then_encipher() {
  return {draw_order::sign_then_encipher, k_draw::order_bytes_less_one, 0.0,
          {0, "Error in cap preparation!\naborting!"}};
}

write_status write_cipher_file(const cipher_request& request, const route_params& route) {
  if (refused(request, route)) return write_status::refused;
  const write_status st = route.order == draw_order::header_first
                              ? run_header_first(request, route)
                              : run_separate(request, route);
  // A cancelled engine fails like any other; its working files are gone.
  if (st == write_status::failed && cancel_requested()) {
    show_message(tr("Aborted, do nothing!"), 3);
    return write_status::aborted;
  }
  return st;
}

}  // namespace ward::ellcipher
