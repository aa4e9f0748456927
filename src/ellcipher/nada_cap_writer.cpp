// The NADA cap over an outer header:
//
//   [S: 256 pool bytes, any word but "intrinsic"] C: 512 pool bytes
//   cap key and counter start from the recipient's point (intrinsic) or from
//   the word and S on stretchdom_1024, factor 13 (cap_prep_*)
//   header byte i XOR byte i mod 512 of keystream block i/512 + 1, through
//   the first "X:" (the reader stops at its first end mark)
#include <atomic>

#include "common/messages.h"
#include "common/secure.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"

namespace ward::ellcipher {

namespace {

std::atomic<cap_fault> injected_fault{cap_fault::none};

bool faulted(cap_fault f) { return injected_fault.load() == f; }

void append_bytes(std::string& out, const longnumber& n, uint32_t count) {
  out.append(reinterpret_cast<const char*>(n.data), count);
}

}  // namespace

cap_fault set_cap_fault(cap_fault fault) { return injected_fault.exchange(fault); }

bool write_nada_cap(std::string& out, const std::string& header, const wxString& word,
                    int legacy, const ell_pubkey& recipient, const cap_options& options) {
  const bool intrinsic = word == wxString::FromAscii(intrinsic_word);
  longnumber salt, counter, cap_key;
  counter.lock_memory();
  cap_key.lock_memory();
  if (!intrinsic) {
    salt.makerandom((int)cap_salt_len);
    append_bytes(out, salt, cap_salt_len);
  }
  counter.makerandom((int)cap_counter_len);
  append_bytes(out, counter, cap_counter_len);

  if (intrinsic) {
    if (!cap_prep_pubkey(recipient, counter, cap_counter_len, cap_key, cap_key_len) ||
        faulted(cap_fault::intrinsic_key)) {
      show_message(tr("could not determine cap key \nfrom public key\nAborting."), 10);
      return false;
    }
  } else {
    ell_domain stretch;
    stretch.set_stretchdom_1024();
    if (!cap_prep_stretched(word, salt, counter, cap_counter_len, cap_key, stretch, 13,
                            cap_key_len, legacy) ||
        faulted(cap_fault::word_key)) {
      show_message(tr(options.word_failure), 5);
      return false;
    }
  }

  // The first two bytes are taken unconditionally; then the cap ends after
  // the end mark or at the limit.
  cap_keystream stream(counter, cap_key);
  const std::string mark = "X:";
  std::size_t taken = 0;
  while (taken < 2 || (header.compare(taken - 2, 2, mark) != 0 &&
                       (options.limit == 0 || taken < options.limit))) {
    if (taken == header.size()) {
      show_message(tr("Error, file to cap exhausted!\n end mark not encountered!"), 5);
      return false;
    }
    unsigned char k;
    if (!stream.next(k) || faulted(cap_fault::keystream)) {
      show_message(tr("Alert, keydevelop failed for cap!"), 5);
      return false;
    }
    out.push_back((char)((unsigned char)header[taken] ^ k));
    ++taken;
  }
  return true;
}

}  // namespace ward::ellcipher
