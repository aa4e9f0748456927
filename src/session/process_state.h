// The process-wide objects: everything that outlives a dialog.  They are
// plain globals, defined in one file in a fixed order (construction before
// main in that order, destruction after it in reverse), and used directly
// from the GUI thread without locks.  secrets_dir and gui_ready live with the
// message helpers (common/messages.h), global_pool with the random pool
// (randpool/randpool.h); none of the three depends on another object.
#pragma once

#include <cstdint>
#include <ctime>

#include <wx/string.h>

#include "ellkeys/ell_keys.h"
#include "longnumber/longnumber.h"

// GnuPG command prefix: "none " until chosen, "gpg " or "gpg2 ", and "none"
// (no blank) after a failed GnuPG run.
extern wxString gpg_prefix;
// Holds the built-in key word at start-up; later a work number.
extern longnumber scratch_number;
// The key of every secret file: the key word until login, then the 64-byte
// derived key (locked in memory), the placeholder after disarming.
extern longnumber secret_file_key;
// Salt of the passphrase preparation, from salt.txt.
extern longnumber login_salt;
// Settings: folder for signing, folder for enciphering; the last files chosen
// in the signing-side and the cipher-side dialogs.
extern wxString docpath;
extern wxString cryptpath;
extern wxString sign_work_path;
extern wxString cipher_work_path;
// Folder of exchanged keys and domains, ending in "/"; "key_tray/" until the
// start-up finds it.
extern wxString key_tray_dir;
extern wxString default_pubkey_name;
extern wxString default_privkey_name;
// The default domain ("p256r1" at first) and the domain of passphrase
// stretching and of the maintainer key ("stretchdom_253" after start-up).
extern ell_domain current_domain;
extern ell_domain stretch_domain;
// The loaded private key; the start-up placeholder means "none loaded".
extern ell_privkey current_privkey;
extern ell_pubkey current_pubkey;
extern ell_pubkey maintainer_pubkey;
extern ellipse_list domain_list;

// Words with values before any code runs.
extern int32_t stretch_factor;             // 1..400, from salt.txt
extern const uint32_t kyprep_keylen;       // 64
extern unsigned char local_secrets;        // 1: the secrets folder is ./x_secrets
extern int32_t def_hash_index;             // -1: unset
extern int32_t def_cip_index;              // -1: unset
// The Settings dialog's two lists have these many entries; an index out of
// range (unset) shows there as the entry at the unset position.
inline constexpr int32_t cipher_list_size = 9;
inline constexpr int32_t hash_list_size = 6;
inline constexpr int32_t cipher_unset_position = 4;  // "V_cnt_lc"
inline constexpr int32_t hash_unset_position = 4;    // "Vorta_c"
// The default cipher and hash as Settings shows them: every dialog presets
// its choice from these, so that before settings exist it shows the same.
int32_t shown_cip_index();
int32_t shown_hash_index();
extern const uint64_t inactivity_limit;    // 900 s
extern bool& stores_locked;                // stores stay enciphered between accesses

// The session guard's words (session/session_guard.h).
extern unsigned char close_after_dialog;
extern int64_t last_activity;
extern unsigned char armed;
