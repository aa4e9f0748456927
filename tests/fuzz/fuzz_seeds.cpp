// Writes the seed corpus of every fuzz target, each file made by the
// project's own writers: fuzz_seeds FOLDER makes FOLDER/<target>/<seed>.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/settings.h"
#include "common/file_commit.h"
#include "filecipher/filename_cipher.h"
#include "common/files.h"
#include "common/messages.h"
#include "ellcipher/ellcipher.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"
#include "ellkeys/store_records.h"
#include "filecipher/filecipher.h"
#include "filecipher/filecipher_internal.h"
#include "filecipher/lockfile.h"
#include "fuzz_support.h"
#include "keys/privkey_transfer.h"
#include "randpool/randpool.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "signing/ects_file.h"
#include "signing/signature_file.h"
#include "signing/timing_block.h"
#include "tools/password_cipher.h"

using ward::fuzz::get_file;
using ward::fuzz::must;
using ward::fuzz::put_file;
using ward::fuzz::scratch_path;

namespace {

// Takes the command line's FOLDER once in main and is read by seed for each path, so no seed call
// may come before that. The blocks of main then work one after another: each runs a writer in
// memory or on a scratch file, takes the bytes back and hands them to seed under a target's name.
// They share the fuzz key, the two curves and a few record texts.
std::string out_dir;

// Writes one corpus file, replacing one of the same name, so names must differ within a target.
// The mkdir result is ignored because the folder is there from the second seed of a target on; a
// folder that could not be made shows up as a failed fopen.
void seed(const char* target, const char* name, const std::string& bytes) {
  const std::string dir = out_dir + "/" + target;
  mkdir(dir.c_str(), 0700);
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  must(f != nullptr, "seed not written");
  must(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(),
       "seed not written");
  std::fclose(f);
}

// Narrows character by character, which keeps the value only for plain ASCII such as decimal
// digits.
std::string text(const std::wstring& w) { return std::string(w.begin(), w.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  out_dir = argv[1];
  mkdir(out_dir.c_str(), 0700);
  ward::fuzz::start();
  // The targets lock and unlock under this same key, so a seed made with it gets past the first
  // key check and reaches the code behind it.
  const longnumber& key = ward::fuzz::key();
  ell_domain p256, s253;
  p256.set_p256r1();
  s253.set_stretchdom_253();

  {  // settings.txt
    ward::settings::values v;
    seed("fuzz_settings", "defaults", ward::settings::settings_bytes(v));
    v.docpath = wxT("/home/user/signed files");
    // The name holds a two-byte UTF-8 letter, so the values seed covers text beyond ASCII; the
    // space in docpath covers another case. The escape \xbc ends at the s, which is no hex digit.
    v.cryptpath = wxString::FromUTF8("/home/user/Schl\xc3\xbcssel");
    v.pubkey = wxT("alice-1");
    v.privkey = wxT("bob-2");
    v.def_cip = 2;
    v.def_hash = 5;
    seed("fuzz_settings", "values", ward::settings::settings_bytes(v));
  }
  {  // salt.txt and the passphrase digest
    longnumber salt;
    salt.from_hex(L"0123456789abcdef0123456789abcdef");
    must(ward::session::write_salt_file(salt, 14), "salt.txt");
    // The writer chooses the path itself, so the bytes are fetched from salt_file_path afterwards.
    // Both files of this block go to one target, which gives its input to both readers.
    seed("fuzz_session_files", "salt", get_file(ward::session::salt_file_path()));
    longnumber k;
    k.copy_plain(key);
    must(ward::session::write_check_file(k), "paphr_hash.vort");
    seed("fuzz_session_files", "digest", get_file(ward::session::check_file_path()));
  }
  {  // number text forms
    std::wstring dec;
    longnumber p;
    p.copy_plain(p256.p);
    must(p.to_decimal_b(dec), "decimal");
    seed("fuzz_number", "hex", hex_of(p256.p));
    seed("fuzz_number", "decimal", text(dec));
    // As hex this is 10 with a leading zero. The target compares numbers and not texts, so a print
    // without the zero would still pass.
    seed("fuzz_number", "small", "0a");
  }
  // Nothing is signed here: the two numbers are the coordinates of the curve's point g, so the
  // seed has the form of a signature and no more.
  const std::string signature =
      ward::signing::ecsg_text(p256.name, p256.g.x, p256.g.y, wxT("sha2"));
  seed("fuzz_ecsg", "signature", signature);
  seed("fuzz_ecsg", "list_signature", ward::signing::ecsg_text(s253.name, s253.q, s253.p,
                                                               wxT("Vorta_o5")));
  {  // time stamps
    ward::stamp::timing_fields f;
    f.path = wxT("/home/user/contract.pdf");
    f.client = wxT("Alice Example");
    f.zone = wxT("CET");
    f.stamper = wxT("Bob");
    f.key_id = wxT("bob-2");
    f.comment = wxT("signed on paper too");
    // The time is a fixed argument and not the clock, so the block does not change with the moment
    // of the run. It is used twice, behind a signature as a whole stamp and alone for the block
    // reader.
    const std::string block = ward::stamp::timing_block(ward::stamp::timing_text(f, 1700000000));
    seed("fuzz_ects", "stamp",
         ward::stamp::signature_text(p256.name, p256.g.x, p256.g.y, wxT("sha2")) +
             "\n\nstamp_data: " + block);
    seed("fuzz_ects", "timing_block", block);
  }
  const std::string records = ward::keys::pub_name_record("alice-1", "Alice") +
                              ward::keys::pub_key_record("alice-1", "Alice", "p256r1",
                                                         hex_of(p256.g.x), hex_of(p256.g.y));
  {  // the _cph container and the legacy lock
    std::string c;
    must(lock_container_bytes(records, key, wxT("A_erm_8x"), c), "container");
    seed("fuzz_cph", "store", c);
    must(lock_container_bytes("", key, wxT("A_erm_8x"), c), "container");
    seed("fuzz_cph", "empty", c);
    const wxString store = put_file("store.kyf", records);
    must(lock_file_legacy(store, key, wxT("Nzjab_6_2"), 0), "legacy lock");
    // The lock writes its result beside the store with the suffix _c3. Algorithm and key are those
    // of the legacy lock target, so this seed unlocks there and goes on to the second lock.
    seed("fuzz_legacy_lock", "store", get_file(store + wxT("_c3")));
  }
  {  // the domain list and a domain file
    ellipse_list l;
    l.add(p256, 0);
    l.add(s253, 0);
    must(l.write_file(scratch_path("list.els")) == 1, "domain list");
    seed("fuzz_domain_list", "list", get_file(scratch_path("list.els")));
    ellipse_list one;
    one.add(s253, 0);
    must(one.write_file(scratch_path("one.els")) == 1, "domain file");
    seed("fuzz_domain_file", "exported", get_file(scratch_path("one.els")));
    // The one-domain file serves both targets: as an exported domain and as the shortest list
    // beside the two-domain one.
    seed("fuzz_domain_list", "one", get_file(scratch_path("one.els")));
  }
  {  // store records and the d field
    std::string field;
    longnumber d;
    d.from_hex(L"1f2e3d4c5b6a79881f2e3d4c5b6a7988");
    // The private record below needs this field, so it is made first; it is also a seed alone.
    must(ward::keys::make_d_field(d, key, field), "d field");
    seed("fuzz_store_records", "public", records);
    seed("fuzz_store_records", "private",
         ward::keys::priv_name_append("bob-2", "Bob") +
             ward::keys::priv_key_append("bob-2", "Bob", "p256r1", field));
    seed("fuzz_store_records", "d_field", field);
  }
  // The .pell file has no writer here; its five fields as the reader takes them.
  seed("fuzz_pell", "partner",
       "ID_of_key: alice-1 \nName_of_Keyholder: Alice \nEllipCurve_Domain_Name: p256r1 \nAx: " +
           hex_of(p256.g.x) + " \nAy: " + hex_of(p256.g.y) + " \n");
  {  // the cap
    ell_pubkey r;
    r.domain_name = p256.name;
    // The point g lies on the curve and so serves as a public key without any key being generated.
    r.q.assign(p256.g);
    std::string capped;
    must(ward::ellcipher::write_nada_cap(capped, "Vorta_l 1 2 3 X:", wxT("intrinsic"), 0, r,
                                         ward::ellcipher::cap_options()),
         "cap");
    seed("fuzz_cap", "capped", capped + "the body");
  }
  {  // a hidden file name
    wxString hidden;
    must(encipher_filename(put_file("report 2024.txt", ""), key, &hidden) == 1, "file name");
    // Only the last path part is the enciphered name; the folder before it belongs to the scratch
    // area. The file is empty because its content plays no part in the seed.
    seed("fuzz_filename", "hidden", ward::fuzz::utf8(hidden.AfterLast(wxT('/'))));
  }
  {  // every engine's body
    const unsigned char plain[] = "a short plain text, then some more of it to fill blocks.";
    // The sizeof below counts the closing zero byte too, so 57 bytes are enciphered, no multiple
    // of 8 or 16. The key bytes wrap at 256: k[0] is 7, k[1] is 36, k[9] is 268 - 256 = 12. As 29
    // is odd, the 64 bytes all differ.
    unsigned char k[64];
    for (int i = 0; i < 64; ++i) k[i] = static_cast<unsigned char>(i * 29 + 7);
    for (std::size_t i = 0; i < ward::cipher_count(); ++i) {
      const ward::cipher_entry& e = ward::cipher_table()[i];
      const wxString id = wxString::FromAscii(e.identifier);
      ward::engine_params params = ward::lk::lock_params(id, 0);
      params.quiet = true;
      params.workers = 1;
      ward::memory_source in(plain, sizeof plain);
      ward::secret_bytes body;
      ward::memory_sink out(body);
      must(ward::encipher_stream(id, k, 64, params, in, out) == ward::cipher_status::ok,
           e.identifier);
      // The first byte is the engine's place in cipher_table, not its name. A changed table order
      // therefore changes the number an engine's seed carries, and the corpus has to be written
      // again. One byte has room for places 0 to 255.
      std::string s(1, static_cast<char>(i));
      s.append(reinterpret_cast<const char*>(body.data()), body.size());
      seed("fuzz_engine_decipher", e.identifier, s);
    }
  }
  {  // the .mac of the fuzz target's list
    // The text must stay byte for byte the list that fuzz_mac_check writes, and the key the same;
    // otherwise the .mac made here would not belong to the target's list.
    const wxString list = put_file("ellipse_list.els", " \nID: d MODUL: 0b END ");
    must(write_mac_file(key, list, wxString(mac_file_hash), wxString(mac_file_cipher)), "mac");
    seed("fuzz_mac_check", "mac", get_file(list + wxT(".mac")));
  }
  {  // the elliptic cipher's clear header
    seed("fuzz_cipher_header", "header",
         ward::ellcipher::cipher_header_text(wxT("bob-2"), p256.name, p256.g, wxT("V_cnt_1c")) +
             "the body");
    seed("fuzz_cipher_header", "hidden",
         ward::ellcipher::cipher_header_text(wxT("xxx"), s253.name, s253.g, wxT("Vorta_lc")));
  }
  {  // inner streams: the lead-in, the stored name, filler, " X:", the payload
    const std::string names[] = {"doc.txt", "my notes.txt", "report.pdf.sf"};
    // identifier byte: even the counter and stream family, odd the block family
    const char ids[] = {0, 1, 2, 3};
    int n = 0;
    for (const std::string& name : names)
      for (char id : ids) {
        const std::string inner = ward::ellcipher::draw_lead_in() + " fnam: " +
                                  ward::ellcipher::stored_file_name(wxString::FromUTF8(
                                      ("/home/user/" + name).c_str())) +
                                  std::string(40, ' ') + " X:" + "the payload of " + name;
        // The target reads these bits as what already stands in the folder. The doc.txt seeds get
        // 0 to 3: nothing, a doc.txt, a doc.txt_old, both. The next name gets 4 to 7, where
        // doc.txt is a folder, and the last name 0 to 3 again.
        const std::string flags(1, static_cast<char>(n % 8));
        // n moves on only here, after the flags were taken from it, so the number in the name
        // gives the flags: stream9 has 9 % 8 = 1.
        seed("fuzz_inner_stream", ("stream" + std::to_string(n++)).c_str(),
             std::string(1, id) + flags + inner);
      }
  }
  {  // signature+document compounds, the current and the older layout
    const std::string sig = ward::signing::ecsg_text(p256.name, p256.g.x, p256.g.y, wxT("sha2"));
    seed("fuzz_compound", "current",
         "\x01" + sig + " end_sig:" + std::string(30, ' ') + "split_here:" + "the document");
    // The document holds the split mark itself, so the reader meets two marks and has to settle on
    // one. This seed also has no filler between end_sig: and the first mark.
    seed("fuzz_compound", "current_old_files",
         "\x0f" + sig + " end_sig:" + "split_here:" + "the document split_here: again");
    // The zero flag byte needs the count form of std::string: a literal "\0" would be taken as an
    // empty C string and the byte would be lost. The older layout has no end_sig: part.
    seed("fuzz_compound", "older", std::string(1, '\0') + sig + "split_here:" + "the document");
  }
  {  // password cipher files
    ell_domain stretch;
    stretch.set_stretchdom_253();
    put_file("notes.txt", "a short plain text to encipher under a password");
    // Three algorithm positions, each with and without camouflage, give six files; the salt is
    // fixed at 64 hex digits, which is 32 bytes.
    for (int pos : {0, 3, 11}) {
      for (bool camouflage : {false, true}) {
        ward::tools::ciph_inputs in;
        in.file = scratch_path("notes.txt");
        in.password = wxT("correct horse");
        in.domain = &stretch;
        in.salt_hex = wxT("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        in.stretch = 2;
        in.pos = pos;
        in.camouflage = camouflage;
        must(ward::tools::encipher_ciph(in) == ward::tools::ciph_outcome::written, "ciph");
        const std::string c = get_file(scratch_path("notes.txt_ciph"));
        const std::string name = std::string(ward::tools::ciph_algo_at(pos).identifier) +
                                 (camouflage ? "_camouflage" : "");
        seed("fuzz_ciph", name.c_str(), std::string(1, '\0') + c);
        // The older form: the same header without its MAC lines.
        const std::size_t mac = c.find("MAC:"), mark = c.find(ward::tools::ciph_marker);
        // Cuts from the first MAC: up to the marker and keeps the marker and all behind it. Both
        // must be found, since substr from npos would throw; without them no older seed is
        // written.
        if (!camouflage && mac != std::string::npos && mark != std::string::npos)
          seed("fuzz_ciph", (name + "_older").c_str(),
               std::string(1, '\0') + c.substr(0, mac) + c.substr(mark));
        // Each round writes to this same path, so the result has to go before the next one or that
        // round would meet an existing file.
        ward::remove_file(scratch_path("notes.txt_ciph"));
      }
    }
  }
  {  // private key export files, salted and nude
    // This domain is shared process state: derive and the export both use it, so it is set first.
    // The import target sets the same domain and answers with the same password.
    stretch_domain.set_stretchdom_253();
    ell_privkey k = ell_privkey::ell_privkey_from_int(123457, p256, wxT("bob-2"), wxT("Bob"));
    ward::keys::export_key ek;
    must(ek.derive(wxT("export password"), stretch_domain, 1), "export key");
    must(ward::keys::write_privkey_export(scratch_path("bob"), k, ek, 1, stretch_domain.name),
         "private key export");
    const std::string salted = get_file(scratch_path("bob.ciph"));
    // The leading byte is the target's flags: bit 0 marks the nude form, bit 1 the private key
    // list's rules. So 0 and 2 go with the salted file, 1 and 3 with the nude one.
    seed("fuzz_privkey_import", "salted", std::string(1, '\0') + salted);
    seed("fuzz_privkey_import", "salted_list", std::string(1, '\2') + salted);
    // A nude file is the record locked under the password itself.
    longnumber nude_key;
    nude_key.set_from_wxstring(wxT("export password"));
    std::string record;
    must(ward::keys::export_record(k, nude_key, record), "record");
    const wxString plain = put_file("bob", record);
    must(lock_file_legacy(plain, nude_key, wxT("Vorta_o5"), 0), "nude lock");
    const std::string nude = get_file(plain + wxT("_o5"));
    seed("fuzz_privkey_import", "nude", std::string(1, '\1') + nude);
    seed("fuzz_privkey_import", "nude_list", std::string(1, '\3') + nude);
  }
  {  // intent records the writer writes for the fuzz target's change
    const std::string dir = ward::fuzz::fresh_folder("sec");
    const wxString folder = wxString::FromUTF8(dir.c_str());
    std::string record;
    for (int removal = 0; removal < 2; ++removal) {
      // Both files are written anew in each round, because the commit of the first round has
      // changed them.
      put_file("sec/a.kyf", "old a");
      put_file("sec/b.kyf", "old b");
      // The record is on disk only while the commit runs, so the hook copies it in the middle, at
      // a rename. The test for an empty record keeps the first copy when further renames follow.
      ward::fault_hook_scope capture([&](ward::fault_point p) {
        if (p == ward::fault_point::renamed && record.empty())
          record = get_file(folder + wxT("/.intent"));
      });
      ward::file_commit change(folder);
      must(change.put(wxT("a.kyf"), "new a"), "intent put");
      if (removal)
        must(change.remove(wxT("b.kyf")), "intent remove");
      else
        must(change.put(wxT("b.kyf"), "new b"), "intent put");
      // The order counts: commit runs the hook that fills record, so the emptiness test must come
      // after it.
      must(change.commit() && !record.empty(), "intent record");
      // The target's staging folder has a fixed name.
      const std::size_t at = record.find(".stage-");
      must(at != std::string::npos, "intent stage");
      // The 13 characters are .stage- (7) and a suffix of 6, and .stage-fuzz00 is as long, so the
      // rest of the record keeps its place. Without this the record would name a folder the target
      // never makes.
      record.replace(at, 13, ".stage-fuzz00");
      seed("fuzz_intent", removal ? "put_remove" : "put_put", record);
      // A record left here would stop the hook from copying in the second round, and put_remove
      // would get the first round's bytes.
      record.clear();
    }
  }
  {  // a saved pool
    randpool pool;
    // The target loads only a file of exactly randpool::file_size, so this seed opens the path
    // behind the load, which chance bytes of another length never reach.
    must(pool.save(scratch_path("randpool.rnpl")), "pool");
    seed("fuzz_randpool", "saved", get_file(scratch_path("randpool.rnpl")));
  }
  {  // gpg 2.2's own output (tests/fuzz/gpg/capture.sh)
    const char* listings[] = {"listing_secret.txt", "listing_public.txt"};
    const char* verifications[] = {"verify_good.txt", "verify_bad.txt", "verify_two.txt",
                                   "verify_nokey.txt"};
    auto captured = [](const char* name) {
      // WARD_GPG_SEEDS must be a string literal, as it is joined with the slash at compile time.
      // An empty capture fails the check with its file name as the message.
      const std::string bytes = get_file(wxString::FromUTF8(WARD_GPG_SEEDS "/") + name);
      must(!bytes.empty(), name);
      return bytes;
    };
    for (const char* name : listings) seed("fuzz_gpg_listing", name, captured(name));
    for (const char* name : verifications) seed("fuzz_gpg_verdict", name, captured(name));
  }
  return 0;
}
