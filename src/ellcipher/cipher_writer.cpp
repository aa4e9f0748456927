// The writer of elliptic cipher files, one run per route.
//
// Key agreement on the recipient's domain D (base point G of order q):
//   k  from the pool (uniform in [1, q), or |q| - 1 random bytes)
//   P = k G, body key = the significant bytes of x(P), four zero bytes behind
//   B = k A, the only agreement value the file carries
// Every random byte comes from the pool in the route's order (ellcipher.h).
// The inner stream's metainfo (the lead-in, the stored name, the filler) is
// held in memory and enciphered ahead of the plain file's bytes; header and
// body go into the one temporary of the output, which gets the target's name
// only when complete.  A body enciphered before its header (the cap's draws
// follow it) waits in a working file without a name.
#include <cstdio>
#include <vector>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/responder.h"
#include "common/secure.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"
#include "filecipher/lockfile.h"

namespace ward::ellcipher {

namespace {

unsigned char pool_byte() { return ward::random_byte(); }

void incompatible_key() {
  current_responder().message_box(
      tr("Public key is incompatible with current domain\n will not encipher"), tr("Message"),
      wxOK | wxCENTRE);
}

// Everything that stops a run before anything is drawn or written.  The
// plain file is opened here, once, and read from this source to its end.
bool refused(const cipher_request& r, const route_params& route, file_source& plain) {
  if (cipher_input_refused(r.plain_path, r.identifier)) return true;
  plain.open(r.plain_path);
  if (!plain.ok()) {
    show_message(tr("wxWidgets couldn't open plainfile!\naborting."), 3);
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

// The bytes ahead of the plain file's in the inner stream.
std::string inner_lead(const cipher_request& r, const std::string& lead, uint64_t filler) {
  const wxString stored = r.stored_as.empty() ? r.plain_path : r.stored_as;
  return metainfo(lead, stored, filler) + r.plain_lead;
}

long long plain_length(const cipher_request& r, const file_source& plain) {
  return static_cast<long long>(r.plain_lead.size()) + plain.size();
}

write_status written(bool ok) { return ok ? write_status::written : write_status::failed; }

// Header first, then the body of inner stream and plain file behind it.
write_status run_header_first(const cipher_request& r, const route_params& route,
                              file_source& plain) {
  // The tag named a working file once; it is still drawn, the pool's order
  // being part of the format's vectors.
  (void)tag_hex();
  agreement a;
  if (!agree(r, route.k, a)) return write_status::failed;
  std::string outer;
  const write_status st = outer_bytes(r, route, a.B, outer);
  if (st != write_status::written) return st;

  const std::string lead = draw_lead_in();
  uint64_t filler = 0;
  if (route.filler_divisor > 0) {
    const uint32_t r16 = draw_r16();
    filler = filler_count(r16, plain_length(r, plain), route.filler_divisor, pool_byte());
  }
  std::string inner = inner_lead(r, lead, filler);
  const engine_values v = engine_values_for(r.identifier);
  engine_params p;
  p.rounds = v.rounds;
  p.round_param = v.develop_rounds;
  p.block_arg = v.half_block;
  p.progress = r.progress != 0;
  a.key.recount(1);
  const compound_header header{[&outer](std::string& h) {
                                 h = outer;
                                 return true;
                               },
                               false};
  const bool ok = write_compound_cipher(r.target_path, header, inner, plain, a.key.data,
                                        (int32_t)a.key.used, r.identifier, p);
  ward::wipe(inner);
  return written(ok);
}

// The inner stream and the plain bytes locked as the legacy lock does, the
// header (drawn after the body) in front.
write_status run_separate(const cipher_request& r, const route_params& route,
                          file_source& plain) {
  const bool separate = route.order == draw_order::separate_file;
  uint32_t r16 = 0;
  if (separate && route.filler_divisor > 0) r16 = draw_r16();
  const std::string lead = draw_lead_in();
  uint64_t filler = 0;
  if (separate && route.filler_divisor > 0)
    filler = filler_count(r16, plain_length(r, plain), route.filler_divisor, pool_byte());
  if (separate) (void)tag_hex();  // drawn as when it named the working files
  agreement a;
  if (!agree(r, route.k, a)) return write_status::failed;

  // The header's draws (the cap's) follow the body's.
  write_status st = write_status::written;
  const compound_header header{[&](std::string& h) {
                                 st = outer_bytes(r, route, a.B, h);
                                 return st == write_status::written;
                               },
                               true};
  std::string inner = inner_lead(r, lead, filler);
  a.key.recount(1);
  const bool ok = write_compound_cipher(r.target_path, header, inner, plain, a.key.data,
                                        (int32_t)a.key.used, r.identifier,
                                        legacy_lock_params(r.identifier, r.progress));
  ward::wipe(inner);
  return st != write_status::written ? st : written(ok);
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

bool cipher_input_refused(const wxString& plain_path, const wxString& identifier) {
  if (!file_exists(plain_path)) {
    show_message(tr("file to encipher does not exist!\nDo Nothing."), 3);
    return true;
  }
  if (!header_word_ok(identifier, max_identifier_bytes)) {
    info_box(tr("No algorithm specified! \nAborting."));
    return true;
  }
  return false;
}

write_status write_cipher_file(const cipher_request& request, const route_params& route) {
  file_source plain;
  if (refused(request, route, plain)) return write_status::refused;
  const write_status st = route.order == draw_order::header_first
                              ? run_header_first(request, route, plain)
                              : run_separate(request, route, plain);
  // A cancelled engine fails like any other; nothing of the run is left.
  if (st == write_status::failed && cancel_requested()) {
    show_message(tr("Aborted, do nothing!"), 3);
    return write_status::aborted;
  }
  return st;
}

}  // namespace ward::ellcipher
