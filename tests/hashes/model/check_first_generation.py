"""Checks the first-generation file hashes against the published prefixes."""
import sys
import file_model as fm

INPUTS = {
    "abc": b"abc",
    "7i": bytes((7 * i) % 256 for i in range(128)),
    "i200": bytes(i % 256 for i in range(200)),
    "sq300": bytes((i * i) % 256 for i in range(300)),
}
WANT = [
    ("nzjab", "abc", "f0 e5 b2 f4 65 16 74 a4"), ("vorta3", "abc", "19 0d 07 83 30 66 98 c8"),
    ("nzjab", "7i", "58 4b 39 4c b7 bc 7c 09"), ("vorta3", "7i", "bc 7f 63 d7 7b d9 61 55"),
    ("nzjab", "i200", "f2 61 bf 4b 05 34 ff ab"), ("vorta3", "i200", "d4 ee 42 7f ad 60 7d d3"),
    ("nzjab", "sq300", "be 97 e1 cb 3a 4f 08 19"), ("vorta3", "sq300", "b8 5b 0f 95 47 c8 f2 44"),
    ("old", "abc", "00 93 56 ef 19 f7 13 4e"), ("old", "i200", "0a ce f9 5c 5a 6e c8 26"),
    ("old", "sq300", "ef a2 5d c1 87 21 fc 35"),
    ("s65", "abc", "33 32 70 1f 41 9d 53 29"), ("s65", "i200", "f2 a6 60 f9 0d 7f bf f6"),
    ("s65", "sq300", "ad a0 53 f3 9e 77 c9 51"),
]
FN = {"nzjab": fm.nzjab_6_2, "vorta3": fm.vorta_3, "old": fm.nzjab_6_2_old,
      "s65": fm.state65}
bad = 0
for f, inp, want in WANT:
    got = bytes(FN[f](INPUTS[inp]))[:8].hex(" ")
    if got != want:
        bad += 1
        print("MISMATCH", f, inp, got, "want", want)
print("first generation:", len(WANT) - bad, "of", len(WANT), "agree")
sys.exit(1 if bad else 0)
