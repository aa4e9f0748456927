"""Writes tests/data/lonu_hash_vectors.txt from the model.

Lines (fields separated by blanks, values hex, least significant byte first):
  hash    <id> <s> <skip> <length> <a> <b> <c> <value>
  mac     <id> <s> <key> <key_alloc> <length> <a> <b> <c> <value>
  encipher <id> <key> <plain> <cipher>
The file bytes are byte i = (a*i*i + b*i + c) mod 256 for i = 0 .. length-1;
the hash covers the bytes after skip."""
import os
import sys

import file_model as fm
import vorta_model as v

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "lonu_hash_vectors.txt")


def pattern(n, a, b, c):
    return bytes((a * i * i + b * i + c) % 256 for i in range(n))


def hx(b):
    b = fm.trim(b)
    return b.hex() if b else "00"


lines = ["# Family file hashes, keyed file MACs and number cipher values from the",
         "# independent model (tests/hashes/model); see gen_vectors.py for the layout."]
PAT = [(3, 7, 1), (0, 1, 0), (5, 11, 200)]
FAMILY = list(fm.FAMILY)


def sizes(s):
    return [1, s, s + 1, 3 * s + 17]


for s in (512, 100):
    for hid in FAMILY + ["Vorta_unknown"]:
        for k, n in enumerate(sizes(s)):
            if s == 100 and n == s:
                continue
            a, b, c = PAT[k % 3]
            data = pattern(n, a, b, c)
            val = fm.family(data, s, hid)
            lines.append(f"hash {hid} {s} 0 {n} {a} {b} {c} {hx(val)}")
    sys.stderr.write(f"hash s={s} done\n")

# skip: the bytes after the leading part
for hid in ("Vorta_lc", "Vorta_b", "Vorta_x2"):
    data = pattern(300, 3, 7, 1)
    lines.append(f"hash {hid} 128 37 300 3 7 1 {hx(fm.family(data[37:], 128, hid))}")

for hid, s in (("Vorta_4", 128), ("Vorta_5", 256)):
    for n in (1, s, s + 1, 3 * s + 17):
        data = pattern(n, 3, 7, 1)
        f = fm.vorta_4 if hid == "Vorta_4" else fm.vorta_5
        lines.append(f"hash {hid} {s} 0 {n} 3 7 1 {hx(f(data, s))}")

for hid in ("Nzjab_6_2", "Vorta_3"):
    for n in (1, 128, 129, 401):
        data = pattern(n, 3, 7, 1)
        f = fm.nzjab_6_2 if hid == "Nzjab_6_2" else fm.vorta_3
        lines.append(f"hash {hid} 512 0 {n} 3 7 1 {hx(f(data, 128))}")
sys.stderr.write("first generation done\n")

KEYS = [(0x0123456789abcdef0011223344556677, 16), (0x0123456789abcdef0011223344556677, 24),
        (0xfe, 8)]
for hid in FAMILY + ["Nzjab_6_2", "Vorta_3", "sha2", "sha4"]:
    for k, (kv, ka) in enumerate(KEYS):
        for n in (1, 257, 3 * 256 + 17):
            if k == 2 and n != 257:
                continue
            data = pattern(n, 5, 11, 200)
            val = fm.mac(data, kv, ka, 256, hid)
            kh = kv.to_bytes(ka, "little").hex()
            lines.append(f"mac {hid} 256 {kh} {ka} {n} 5 11 200 {hx(val)}")
sys.stderr.write("mac done\n")

ENC_KEY = bytes(range(1, 33))
for hid in ("Nzjab_6_2", "Vorta_o5", "Vorta_l", "Vorta_3", "Vorta_lc"):
    for n in (1, 13, 14, 15, 33):
        plain = fm.trim(pattern(n, 3, 7, 1 + n)) or b"\x01"
        c = v.lonu_encipher(plain, ENC_KEY, hid)
        lines.append(f"encipher {hid} {ENC_KEY.hex()} {plain.hex()} {c.hex()}")

with open(OUT, "w") as f:
    f.write("\n".join(lines) + "\n")
print(len(lines), "lines written")
