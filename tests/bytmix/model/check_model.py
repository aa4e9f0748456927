"""Runs the library (through the bytmix_cases tool) and the independent model
on the same cases and reports every disagreement."""

import random
import subprocess
import sys

import bytmix_model as m


def hx(b):
    return bytes(b).hex()


def model_case(name, args, block, key):
    """Returns (rc, output) from the model."""
    b = list(block)
    a = args + [0] * 6
    if name == "int_add_offset":
        return int(m.premix(b, a[0] & 0xFF, a[1] & 0xFF)), b
    simple = {"bytmix_a": m.bytmix_a, "bytadd": m.bytadd, "bytmult": m.bytmult,
              "bytperm": m.bytperm, "bytrot": m.bytrot}
    if name in simple:
        simple[name](b, a[0])
        return 1, b
    if name == "bytadd_a":
        return int(m.bytadd_a(b, a[0], a[1], a[2])), b
    if name == "bytmult_a":
        return int(m.bytmult_a(b, a[0], a[1], a[2])), b
    if name == "develop_b":
        return int(m.develop_b(b, a[0])), b
    if name == "develop_e":
        return int(m.develop_e(b, a[0])), b
    if name == "develop_x":
        return int(m.develop_x(b, a[0], a[1])), b
    if name == "develop_x5":
        return int(m.develop_x5(b, a[0], a[1])), b
    if name == "develop_o":
        return int(m.develop_o(b, a[0], a[1], a[2])), b
    if name == "develop_l":
        return int(m.develop_l(b, a[0], a[1], a[2], a[3])), b
    if name == "develop_ln":
        return int(m.develop_ln(b, a[0], a[1], a[2], a[3])), b
    if name == "develop_l2":
        return int(m.develop_l2(b, a[0])), b
    if name in ("develop_ln2", "develop_ln2_thr"):
        return int(m.develop_ln2(b, a[0], a[1], a[2], a[3])), b
    if name == "k_develop_v4":
        kx = a[2]
        ok, out = m.k_develop_v4(b, key[:kx], key[kx:], a[0], a[1])
        return int(ok), out
    if name == "kbytmixx":
        return 1, m.kbytmixx(b, a[0])
    if name == "kbytmix1_keyed":
        return 1, m.kbytmixx(m.prepared_key(b, key), 1)
    if name == "k_develop_b":
        P = m.prepared_key(b, key)
        m.develop_b(P, a[0])
        return 1, P
    if name == "bytmixmalloc_k1":
        return 1, m.bytmixmalloc_k1(b, a[0])
    if name == "bytmixmalloc_kx":
        return 1, m.expand(b, a[1], lambda w: m.kbytmixx(w, a[0]))
    if name == "bytmixmalloc_b":
        return 1, m.expand(b, a[1], lambda w: (m.develop_b(w, a[0]), w)[1])
    if name == "bytmixmalloc_x":
        return 1, m.expand(b, a[2], lambda w: (m.develop_x(w, a[0], a[1]), w)[1])
    if name == "bytmixmalloc_o":
        return 1, m.expand(b, a[2], lambda w: (m.develop_o(w, a[0], a[1], a[3]), w)[1])
    if name == "develop_l_malloc":
        return 1, m.expand(b, a[1], lambda w: (m.develop_l2(w, a[0]), w)[1])
    if name == "co_develop_l":
        ok, st = m.co_develop(b, key, lambda w: m.develop_l(w, a[0], a[1], a[2] & 0xFF, 1))
        return int(ok), st
    if name == "co_develop_l2":
        ok, st = m.co_develop(b, key, lambda w: m.develop_l2(w, a[0]))
        return int(ok), st
    if name == "co_develop_ln2":
        ok, st = m.co_develop(b, key, lambda w: m.develop_ln2(w, a[0], a[1], a[2], 1))
        return int(ok), st
    if name == "dofeistel":
        M = a[3]
        out = m.dofeistel(b, key[M:], a[0], a[1], key[:M], a[2])
        return (0, b) if out is None else (1, out)
    if name == "roundfun":
        M = a[2]
        out = m.roundfun(b, key[M:], a[0], key[:M], a[1])
        return (0, b) if out is None else (1, out)
    raise ValueError(name)


def cases():
    rnd = random.Random(2011)

    def blk(n, extra=()):
        b = [rnd.randrange(256) for _ in range(n)]
        for i, v in enumerate(extra):
            b[i * 7 % n] = v
        return b

    out = []
    for L in (2, 3, 8, 10, 64, 100, 128):
        for name in ("bytmix_a", "bytadd", "bytmult", "bytperm", "bytrot"):
            out.append((name, [2], blk(L, (0x80, 0xff, 0x81)), []))
        out.append(("bytadd_a", [1, 300, 261], blk(L), []))
        out.append(("bytmult_a", [2, 7, 0], blk(L), []))
        out.append(("bytmult_a", [1, 4000000000, 2], blk(L), []))
        out.append(("int_add_offset", [300, 5], blk(L), []))
    for L in (9, 40, 64):
        out.append(("develop_b", [1], blk(L), []))
        out.append(("develop_e", [2], blk(L), []))
        out.append(("develop_x", [1, 3], blk(L), []))
        out.append(("develop_x5", [1, 4], blk(L), []))
        out.append(("develop_o", [1, 3, 2], blk(L), []))
        for p in (2, 3, 4, 5, 6):
            out.append(("develop_l", [1, p, 255 if p == 4 else 1, 1], blk(L), []))
        out.append(("develop_ln", [1, 5, 1, 1], blk(L), []))
        out.append(("develop_l2", [2], blk(L), []))
        for k in (1, 2, 3, 4):
            out.append(("develop_ln2", [1, k, 13, 3], blk(L), []))
            out.append(("develop_ln2_thr", [1, k, 13, 3], blk(L), []))
    # Key development: every number 0..14, spans with and without windows.
    for number in range(15):
        for L, K, T in ((40, 0, 24), (64, 0, 32), (32, 32, 32), (30, 5, 5), (64, 0, 64)):
            out.append(("k_develop_v4", [1, number, K], blk(L), blk(K + T)))
    out.append(("kbytmixx", [2], blk(30), []))
    out.append(("kbytmix1_keyed", [], blk(20), blk(3)))
    out.append(("kbytmix1_keyed", [], blk(20), blk(25)))
    out.append(("k_develop_b", [1], blk(24), blk(5)))
    out.append(("bytmixmalloc_k1", [50], blk(16), []))
    out.append(("bytmixmalloc_kx", [2, 10], blk(16), []))
    out.append(("bytmixmalloc_b", [1, 48], blk(16), []))
    out.append(("bytmixmalloc_x", [1, 3, 7], blk(20), []))
    out.append(("bytmixmalloc_o", [2, 2, 40, 0], blk(16), []))
    out.append(("develop_l_malloc", [1, 30], blk(64), []))
    out.append(("co_develop_l", [1, 4, 300], blk(32), blk(20)))
    out.append(("co_develop_l2", [1], blk(32), blk(0)))
    out.append(("co_develop_ln2", [1, 3, 5], blk(32), blk(17)))
    # Feistel network: numbers and masks; the key holds mask then round key.
    for number in (0, 4, 6, 7, 9, 10, 11, 13, 18, 19, 20):
        for s, M in ((1, 0), (3, 8), (-2, 8), (252, 0)):
            out.append(("dofeistel", [s, 1, number, M], blk(48), blk(M + 12)))
        out.append(("roundfun", [1, number, 4], blk(20), blk(4 + 9)))
    out.append(("dofeistel", [2, 1, 6, 0], blk(40), blk(0)))
    return out


def main():
    tool = sys.argv[1]
    todo = cases()
    lines = []
    for name, args, block, key in todo:
        lines.append("%s %s : %s : %s" % (name, " ".join(str(a) for a in args), hx(block), hx(key)))
    run = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True)
    got = run.stdout.split("\n")
    bad = 0
    for (name, args, block, key), line, answer in zip(todo, lines, got):
        rc, out = model_case(name, args, block, key)
        expect = "%d %s" % (rc, hx(out))
        if answer.strip() != expect:
            bad += 1
            print("MISMATCH %s\n  library %s\n  model   %s" % (line, answer, expect))
    print("%d cases, %d mismatches" % (len(todo), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
