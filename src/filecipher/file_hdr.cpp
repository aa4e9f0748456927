// Compound cipher files: a clear header written by the caller, then the body
// of a first-level header file and a plain file enciphered as one plaintext.
//
// encipher_file_hdr copies the existing cipher file and appends the body in
// a temporary file beside it, renamed over it when complete.
//
// decipher_file_hdr (counter and stream identifiers) splits the plaintext at
// its first "X:": the part before is the metainfo (30 lead-in bytes, then
// " fnam: " and the stored name), the part after is the payload, restored
// under the stored name in the cipher file's folder.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "filecipher/lockfile.h"
#include "filecipher/filecipher_internal.h"

using namespace ward;

namespace {

constexpr std::size_t lead_in = 30;
constexpr std::size_t max_name_chars = 400;
// The metainfo holds the lead-in, the name and the filler blanks (about
// sqrt(4 L) for a plain file of L bytes); beyond this it is not metainfo.
constexpr std::size_t max_metainfo = 1u << 24;

enum class entry_type { none, regular, other };

entry_type entry_at(const wxString& path) {
  struct stat st;
  if (lstat(path_bytes(path).c_str(), &st) != 0) return entry_type::none;
  return S_ISREG(st.st_mode) ? entry_type::regular : entry_type::other;
}

// " fnam: %400s" over the metainfo after the lead-in, 400 characters at
// most; empty when absent.
std::string stored_name(const std::string& meta) {
  if (meta.size() < lead_in) return std::string();
  text_scan sc(meta);
  sc.seek(lead_in);
  std::string name;
  sc.ws();
  if (!sc.lit("fnam:") || !sc.token_utf8(max_name_chars, overlong::split, name))
    return std::string();
  return name;
}

// A stored name is used only as a file name of the cipher file's folder.
bool usable_name(const wxString& name, const std::string& raw) {
  return ward::bare_file_name(name) && raw.find('\0') == std::string::npos;
}

// Collects the metainfo up to the first "X:"; then opens the payload file
// under the stored name and passes the rest to it.
class split_sink : public byte_sink {
 public:
  explicit split_sink(const wxString& folder) : folder_(folder) {}

  bool write(const unsigned char* p, std::size_t n) override {
    if (payload_) return payload_->write(p, n);
    for (std::size_t i = 0; i < n; ++i) {
      meta_.push_back(static_cast<char>(p[i]));
      std::size_t m = meta_.size();
      if (m >= 2 && meta_[m - 2] == 'X' && meta_[m - 1] == ':') {
        meta_.resize(m - 2);
        if (!open_payload()) return false;
        return payload_->write(p + i + 1, n - i - 1);
      }
      if (m > max_metainfo) {
        problem_ = "Error: no file name found in cipher\n aborting";
        return false;
      }
    }
    return true;
  }

  bool opened() const { return payload_ != nullptr; }
  atomic_file& payload() { return *payload_; }
  const wxString& target() const { return target_; }
  const char* problem() const { return problem_; }

 private:
  bool open_payload() {
    const std::string raw = stored_name(meta_);
    const wxString name = wxString::FromUTF8(raw.c_str());
    if (!usable_name(name, raw)) {
      problem_ = "Error: stored file name unusable\n aborting";
      return false;
    }
    target_ = folder_ + wxT("/") + name;
    if (entry_at(target_) == entry_type::other) {
      problem_ = "Error: stored file name names no regular file\n aborting";
      return false;
    }
    payload_.reset(new atomic_file(target_));
    if (!payload_->ok()) {
      problem_ = "Error: could not write the output file\n aborting";
      return false;
    }
    return true;
  }

  wxString folder_, target_;
  std::string meta_;
  std::unique_ptr<atomic_file> payload_;
  const char* problem_ = nullptr;
};

// An existing regular file of the restored name becomes name + "_old" (an
// older "_old" file is removed); false when that cannot be done.
bool move_aside(const wxString& target, bool& moved) {
  moved = false;
  entry_type t = entry_at(target);
  if (t == entry_type::none) return true;
  if (t != entry_type::regular) return false;
  show_message(tr("Attention, File with orig name already exists\nwill rename to *_old and continue"),
               3);
  const wxString old = target + wxT("_old");
  entry_type o = entry_at(old);
  if (o == entry_type::other || (o == entry_type::regular && !remove_file(old))) return false;
  moved = rename_file(target, old);
  return moved;
}

}  // namespace

bool encipher_file_hdr(const wxString& cipher_path, const wxString& header_path,
                       const wxString& plain_path, const unsigned char* key, int32_t keylen,
                       int32_t rounds, int32_t develop_rounds, int32_t half_block,
                       int32_t chained, const wxString& algo, int progress) {
  if (lk::path_refused(cipher_path) || lk::path_refused(header_path) ||
      lk::path_refused(plain_path))
    return false;
  const struct {
    const wxString& path;
    const char* missing;
  } inputs[] = {
      {cipher_path, "File to append cipher to does not exist!!\nAborting."},
      {header_path, "File for first level header does not exist!!\nAborting."},
      {plain_path, "Plainfile does not exist!!\nAborting."},
  };
  for (const auto& in : inputs)
    if (!file_exists(in.path)) {
      show_message(tr(in.missing), 2);
      return false;
    }
  engine_params p;
  p.rounds = rounds;
  p.round_param = develop_rounds;
  p.block_arg = half_block;
  p.chained = chained;
  p.progress = progress != 0;
  file_source header(header_path), plain(plain_path);
  chain_source both(header, plain);
  atomic_file af(cipher_path);
  bool copied = af.ok() && lk::copy_file_into(cipher_path, af.stream());
  cipher_status st = cipher_status::write_failed;
  if (copied) {
    atomic_sink sink(af);
    st = encipher_stream(algo, key, keylen, p, both, sink);
  }
  if (st == cipher_status::ok && af.commit()) return true;
  af.discard();
  if (st == cipher_status::ok || st == cipher_status::write_failed)
    info_box(tr("Error: could not write the output file\n aborting"));
  return false;
}

int decipher_file_hdr(long long offset, const wxString& cipher_path, wxString& restored,
                      const unsigned char* key, int32_t keylen, int32_t rounds,
                      int32_t develop_rounds, int32_t half_block, int32_t chained,
                      const wxString& algo, int threaded) {
  if (lk::path_refused(cipher_path)) return 0;
  const cipher_entry* e = find_cipher(algo);
  if (!e || e->kind == engine_kind::feistel_block || e->kind == engine_kind::aes_block) {
    info_box(tr("unknown algorithm! \n aborting (1)"));
    return 0;
  }
  if (!file_exists(cipher_path)) {
    show_message(tr("File does not exist!!\nAborting."), 2);
    return 0;
  }
  engine_params p;
  p.rounds = rounds;
  p.round_param = develop_rounds;
  p.block_arg = half_block;
  p.chained = chained;
  p.workers = threaded ? 4 : 1;
  file_source src(cipher_path, offset);
  if (!src.ok() || offset < 0) {
    info_box(tr("Could not decipher file"));
    return 0;
  }
  split_sink sink(lk::folder_of(cipher_path));
  cipher_status st = decipher_stream(algo, key, keylen, p, src, sink);
  if (st == cipher_status::ok && !sink.opened())
    info_box(tr("Error: no file name found in cipher\n aborting"));
  else if (sink.problem())
    info_box(tr(sink.problem()));
  if (st != cipher_status::ok || !sink.opened()) {
    if (sink.opened()) sink.payload().discard();
    return 0;
  }
  bool moved = false;
  if (!move_aside(sink.target(), moved)) {
    sink.payload().discard();
    info_box(tr("Error: could not move the existing file aside\n aborting"));
    return 0;
  }
  if (!sink.payload().commit()) {
    if (moved) rename_file(sink.target() + wxT("_old"), sink.target());
    info_box(tr("Error: could not write the output file\n aborting"));
    return 0;
  }
  restored = sink.target();
  return 1;
}
