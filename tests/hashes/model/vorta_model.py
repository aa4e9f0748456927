"""Independent model of the Vorta family file hashes, the keyed file MAC and
the number Feistel cipher, on the model of the byte-mixing family
(tests/bytmix/model/bytmix_model.py).  Plain Python, written from the
algorithm descriptions only; slow but small.  Blocks are bytearrays, changed
in place."""

import os
import sys

# The byte-mixing family itself comes from its own model.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bytmix", "model"))
from bytmix_model import (  # noqa: E402
    bytadd, bytadd_a, bytmix_a, bytmult, bytmult_a, bytperm, bytrot, develop_b, develop_e,
    develop_l, develop_l2, develop_ln, develop_ln2, develop_o, develop_x, develop_x5, is_pow2,
    oneway_k_round, oneway_m_round, premix, ror8)

int_add_offset = premix
ispowof2 = is_pow2


def _xor(a, b):
    return bytearray(x ^ y for x, y in zip(a, b))


def state65_develop(b):
    out = bytearray(b)
    for _ in range(2):
        int_add_offset(out, 127, 1)
        oneway_m_round(out)
        oneway_k_round(out)
    return out


develop_ln2_thr = develop_ln2  # same bytes for key bytes below 250


# ----------------------------------------- co-development and expansion

def _co(state, data, dev):
    n = len(state)
    d = len(data)
    if n + d >= 32001:
        d = 32000 - n
    if d <= 0:
        dev(state)
        return
    w = bytearray(state) + bytearray(data[:d])
    dev(w)
    state[:] = w[:n]


def co_develop_l(state, data, r, paths, kb):
    _co(state, data, lambda w: develop_l(w, r, paths, kb & 0xFF, 1))


def co_develop_l2(state, data, r):
    _co(state, data, lambda w: develop_l2(w, r))


def co_develop_ln2(state, data, r, lanes, kb):
    _co(state, data, lambda w: develop_ln2(w, r, lanes, kb, 1))


def _expand(inp, size, dev):
    m = max(len(inp), size)
    w = bytearray(inp[i % len(inp)] for i in range(m))
    w = dev(w)
    return w[:size]


def kbytmixx(src, count):
    a = bytearray(src)
    b = bytearray(src)
    for _ in range(count):
        int_add_offset(a, 127, 1)
        oneway_m_round(a)
        oneway_k_round(a)
    for _ in range(count):
        int_add_offset(b, 63, 7)
        oneway_k_round(b)
        oneway_m_round(b)
    return _xor(a, b)


def kbytmix1(src):
    return kbytmixx(src, 1)


def kbytmix_n(src, count):
    out = bytearray(src)
    for _ in range(count):
        int_add_offset(out, 127, 1)
        oneway_m_round(out)
        oneway_k_round(out)
    return out


def bytmixmalloc_k1(inp, size):
    return _expand(inp, size, kbytmix1)


def bytmixmalloc_kx(inp, rounds, size):
    return _expand(inp, size, lambda w: kbytmixx(w, rounds))


def _inplace(f):
    def g(w):
        f(w)
        return w
    return g


def bytmixmalloc_o(inp, rounds, paths, size, mode):
    return _expand(inp, size, _inplace(lambda w: develop_o(w, rounds, paths, mode)))


def develop_l_malloc(inp, rounds, size):
    return _expand(inp, size, _inplace(lambda w: develop_l2(w, rounds)))


# ---------------------------------------------------------- key development

def _kdev_fn(num, r):
    return {
        0: lambda w: develop_e(w, r),
        1: lambda w: develop_x5(w, r, 5),
        2: lambda w: develop_x(w, r, 2),
        3: lambda w: develop_x(w, r, 5),
        4: lambda w: develop_o(w, r, 2, 0),
        5: lambda w: develop_o(w, r, 5, 2),
        6: lambda w: develop_l2(w, r),
        7: lambda w: develop_l(w, r, 2, 1, 1),
        8: lambda w: develop_l(w, r, 3, 1, 1),
        9: lambda w: develop_ln(w, r, 3, 1, 1),
        10: lambda w: develop_ln2(w, r, 4, 1, 1),
        11: lambda w: develop_ln2(w, r, 2, 1, 1),
        12: lambda w: develop_ln(w, r, 3, 1, 1),
        13: lambda w: develop_ln2(w, r, 4, 1, 1),
        14: lambda w: develop_ln2(w, r, 2, 1, 1),
    }[num]


def k_develop_v4(block, key, tail, r, num):
    n_l = len(block)
    t = len(tail)
    w = bytearray(block)
    if key:
        for i in range(n_l):
            w[i] ^= key[i % len(key)]
    w += bytearray(tail)
    n = n_l + t
    fn = _kdev_fn(num, r)

    def dev(lo, hi):
        seg = w[lo:hi]
        fn(seg)
        w[lo:hi] = seg

    if num <= 3:
        dev(0, n_l)
    elif num <= 6:
        if ispowof2(n) or not ispowof2(n_l) or n_l <= t:
            dev(0, n)
        else:
            dev(0, n_l)
            dev(t, t + n_l)
    else:
        dev(0, n)
    block[:] = w[t // 2:t // 2 + n_l]


def prepared_key(block, key):
    s = len(block)
    k = len(key)
    if k < s:
        p = bytearray(key) + bytearray((i % 256) ^ key[i % k] for i in range(k, s))
    else:
        p = bytmixmalloc_k1(key, s)
    return _xor(p, block)


def kbytmix1_keyed(block, key):
    return kbytmix1(prepared_key(block, key))


def kbytmixx_keyed(block, key, count):
    return kbytmixx(prepared_key(block, key), count)


def k_develop_b(block, key, rounds):
    p = prepared_key(block, key)
    develop_b(p, rounds)
    block[:] = p


# ------------------------------------------------- Feistel and number cipher

ALGO = {"Nzjab_6_2": 18, "Vorta_3": 19, "Vorta_4": 0, "Vorta_5": 1, "Vorta_x2": 2,
        "Vorta_x5": 3, "Vorta_o2": 4, "Vorta_o5": 5, "Vorta_l": 6, "Vorta_ls": 7,
        "Qespi_y7": 8, "Vorta_lc": 9, "Vorta_ld": 10, "Vorta_lb": 11,
        "chimera": 20}


def roundfun(half, key, r, mask, num):
    h = len(half)
    k = len(key)
    if num in (18, 19):
        size = max(20, h + k)
        w = bytearray(size)
        for i in range(h):
            w[i] = (half[i] + (mask[i % len(mask)] if mask else 0)) & 0xFF
        w[h:h + k] = key
        for i in range(h + k, size):
            w[i] = i % 256
        if num == 18:
            d = kbytmixx(w, r)
        else:
            develop_b(w, r)
            d = w
        half[:] = d[k // 2:k // 2 + h]
        return
    if num == 20:
        num = 9
    if num == 13:
        num = 10
    tail = b"" if num == 6 else key
    k_develop_v4(half, mask, tail, r, num)


def lonu_feistel(value_bytes, key_bytes, param, rounds, algo):
    """value_bytes: the number's used bytes (little-endian).  Returns the S
    bytes of the result."""
    b1 = bytearray(value_bytes)
    if len(b1) < 14:
        b1 += bytearray(14 - len(b1))
    elif len(b1) % 2:
        b1.append(0)
    s = len(b1)
    h = s // 2
    if algo in ("Vorta_o2", "Vorta_o5"):
        x = bytmixmalloc_o(key_bytes, 4, 3, s, 0)
    elif algo in ("Vorta_l", "Vorta_ls", "Qespi_y7", "Vorta_lc"):
        x = develop_l_malloc(key_bytes, 3, s)
    else:
        x = bytmixmalloc_kx(key_bytes, 6, s)
    num = ALGO[algo]
    if rounds > 0:
        for _ in range(rounds):
            left, right = b1[:h], b1[h:]
            f = bytearray(right)
            roundfun(f, key_bytes, param, x, num)
            b1 = right + _xor(f, left)
    else:
        for _ in range(-rounds):
            left, right = b1[:h], b1[h:]
            f = bytearray(left)
            roundfun(f, key_bytes, param, x, num)
            b1 = _xor(f, right) + left
    return bytes(b1)


def feistel_length(n):
    return 14 if n < 14 else (n + 1 if n % 2 else n)


def lonu_encipher(value_bytes, key_bytes, algo):
    """Enciphers at the smallest length whose ciphertext, with its top zero
    bytes dropped (hex text, raw number file), gives that length back."""
    width = len(value_bytes)
    while True:
        c = lonu_feistel(bytes(value_bytes) + bytes(width - len(value_bytes)),
                         key_bytes, 5, 3, algo)
        if feistel_length(len(c.rstrip(b"\0"))) == len(c):
            return c
        width = len(c) + 2


def lonu_decipher(value_bytes, key_bytes, algo):
    return lonu_feistel(value_bytes, key_bytes, 5, -3, algo)
