"""Checks the model against the published one-round reference values."""
import sys
import vorta_model as v

AH = bytearray(b"abcdefgh")
AJ = bytearray(b"abcdefghij")


def run(f, src):
    b = bytearray(src)
    r = f(b)
    return (r if isinstance(r, (bytes, bytearray)) else b).hex(" ")


CASES = [
    ("int_add", lambda b: v.int_add_offset(b, 0, 3), AH, "61 fd 34 05 6f 71 0a 39"),
    ("int_add", lambda b: v.int_add_offset(b, 0, 3), AJ, "1e ba f1 c2 2c 2e c7 f6 ba 12"),
    ("bytmix_a", lambda b: v.bytmix_a(b, 1), AH, "db 4c d4 62 fb 0c ce 20"),
    ("bytmix_a", lambda b: v.bytmix_a(b, 1), AJ, "19 c3 18 07 fe 61 ef df 70 13"),
    ("bytadd", lambda b: v.bytadd(b, 1), AH, "f6 94 a1 24 79 72 54 0b"),
    ("bytadd", lambda b: v.bytadd(b, 1), AJ, "c7 8d b1 0c a8 58 9e 1f 61 b0"),
    ("bytmult", lambda b: v.bytmult(b, 1), AH, "d1 54 cc fd 75 6b 79 49"),
    ("bytmult", lambda b: v.bytmult(b, 1), AJ, "57 ca 5c fd 7e b9 7d dc dd b9"),
    ("bytperm", lambda b: v.bytperm(b, 1), AH, "5e b5 73 f7 d7 fa 6a 7f"),
    ("bytperm", lambda b: v.bytperm(b, 1), AJ, "34 48 f3 f3 a1 00 2c 45 1e b1"),
    ("bytrot", lambda b: v.bytrot(b, 1), AH, "61 13 b1 64 56 66 3b 43"),
    ("bytrot", lambda b: v.bytrot(b, 1), AJ, "16 26 63 64 65 66 3b 68 b4 a6"),
    ("oneway_k", v.oneway_k_round, AH, "db 13 d4 4c fb 0c ec 20"),
    ("oneway_k", v.oneway_k_round, AJ, "91 3c 06 c1 f7 2c f7 f7 70 c4"),
    ("oneway_m", v.oneway_m_round, AH, "5e b5 6e f7 d7 5f 9a fd"),
    ("oneway_m", v.oneway_m_round, AJ, "0d 48 7e f9 0d 00 85 45 1e 1b"),
    ("develop_b", lambda b: v.develop_b(b, 1), AH, "d7 14 a2 d8 a1 59 0c 8d"),
    ("develop_e", lambda b: v.develop_e(b, 1), AH, "b1 7d ef cd ed a6 13 80"),
    ("develop_e", lambda b: v.develop_e(b, 1), AJ, "d7 35 99 c9 b3 18 30 6a d8 c9"),
    ("develop_x2", lambda b: v.develop_x(b, 1, 2), AH, "48 3a 48 8b 74 14 a4 b1"),
    ("develop_x5", lambda b: v.develop_x(b, 1, 5), AH, "5a 80 68 02 48 a8 28 db"),
    ("develop_x2", lambda b: v.develop_x(b, 1, 2), AJ, "ec 2c bd ac b3 c8 16 cd c0 6b"),
    ("develop_x5p", lambda b: v.develop_x5(b, 1, 5), AH, "d1 e0 f6 40 ae 91 60 e6"),
    ("develop_x5p", lambda b: v.develop_x5(b, 1, 5), AJ, "c9 a0 8a 26 6e f8 1b 3d a1 ec"),
    ("develop_o 2 0", lambda b: v.develop_o(b, 1, 2, 0), AH, "16 8a 5f 8b 15 42 85 db"),
    ("develop_o 3 1", lambda b: v.develop_o(b, 1, 3, 1), AH, "45 1d 92 44 63 77 13 04"),
    ("develop_o 5 2", lambda b: v.develop_o(b, 1, 5, 2), AH, "15 80 0d 24 e2 d7 a9 77"),
    ("develop_o 5 2", lambda b: v.develop_o(b, 1, 5, 2), AJ, "20 47 76 ad ca 7f 78 a4 29 d5"),
    ("develop_l 2", lambda b: v.develop_l(b, 1, 2, 1, 1), AH, "41 0c 37 5b 22 a4 f0 9c"),
    ("develop_l 4", lambda b: v.develop_l(b, 1, 4, 1, 1), AH, "e5 e3 ee 83 7b 7e 13 9a"),
    ("develop_l 5", lambda b: v.develop_l(b, 1, 5, 1, 1), AH, "27 2e 32 00 1f 70 6b 81"),
    ("develop_l r2", lambda b: v.develop_l(b, 2, 2, 13, 3), AH, "3e 78 23 d8 7f 81 cb c1"),
    ("develop_l 2", lambda b: v.develop_l(b, 1, 2, 1, 1), AJ, "72 ca d2 c6 75 b8 c3 3c 4d ac"),
    ("develop_ln 3", lambda b: v.develop_ln(b, 1, 3, 1, 1), AH, "fc c8 77 e2 ad 44 24 cc"),
    ("develop_ln 4", lambda b: v.develop_ln(b, 1, 4, 1, 1), AH, "9b da 4b ce 77 33 76 ea"),
    ("develop_ln 3", lambda b: v.develop_ln(b, 1, 3, 1, 1), AJ, "c7 e5 39 dd 04 34 8c 7e 10 f5"),
    ("develop_l2", lambda b: v.develop_l2(b, 1), AH, "81 42 3a a9 19 f1 97 fd"),
    ("develop_l2", lambda b: v.develop_l2(b, 1), AJ, "55 f6 83 a6 80 ee 33 a9 7d 32"),
]

bad = 0
for name, f, src, want in CASES:
    got = run(f, src)
    if got != want:
        bad += 1
        print("MISMATCH", name, len(src), got, "want", want)
print("primitives:", len(CASES) - bad, "of", len(CASES), "agree")
sys.exit(1 if bad else 0)
