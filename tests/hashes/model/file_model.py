"""File-level hashes of the family, modelled on whole byte strings.
Every function returns the s bytes of the final value (least significant
first) or None for "nothing to hash"."""
import hashlib
import hmac

import vorta_model as v

EMPTY_TEXT = ("Empty File. Inserting dummy value for empty file. This is a very "
              "short value compared to the regular value!")

FAMILY = {"Vorta_x2": 2, "Vorta_x5": 3, "Vorta_o2": 4, "Vorta_o5": 5, "Vorta_l": 6,
          "Vorta_lx": 7, "Vorta_lx3": 8, "Vorta_lc": 9, "Vorta_ld": 10,
          "Vorta_lb": 11, "Vorta_c": 12, "Vorta_d": 13, "Vorta_b": 14}


def pad(block, g, s):
    p = bytearray(block[:g]) + bytearray(s - g)
    for j in range(g, s):
        p[j] = (j % 256) ^ p[j % g]
    return p


def split(data, s):
    """First chunk (padded) and the later whole blocks, plus the pad count."""
    d = len(data)
    n = -(-d // s)
    z = s * n - d
    first = s - z
    blocks = [data[first + k * s:first + (k + 1) * s] for k in range(n - 1)]
    return pad(data[:first], first, s), blocks, z


def mirror_xor(p, x):
    s = len(p)
    for i in range(s):
        p[i] ^= x[s - 1 - i]


# ------------------------------------------------------------ first generation

def nzjab_6_2(data, s=128):
    if not data:
        return None
    first, blocks, _ = split(data, s)
    if not blocks:
        return v.kbytmix1(v.kbytmix1(v.kbytmix1(first)))
    m = v.kbytmix1(v.kbytmix1(first))
    for k, blk in enumerate(blocks):
        c = 3 if k == len(blocks) - 1 else 2
        x = bytearray(blk)
        for _ in range(c):
            x = v.kbytmix1_keyed(x, m)
        m = x
    return m


def vorta_3(data, s=128):
    if not data:
        return None
    first, blocks, _ = split(data, s)
    a = first
    if not blocks:
        for _ in range(3):
            v.develop_b(a, 2)
        return a
    v.develop_b(a, 2)
    m = a
    for k, blk in enumerate(blocks):
        c = 3 if k == len(blocks) - 1 else 2
        x = bytearray(blk)
        v.k_develop_b(x, m, c)
        m = x
    return m


def nzjab_6_2_old(data, s=128):
    first, blocks, _ = split(data, s)
    if not blocks:
        a = first
        for _ in range(4):
            a = v.kbytmix_n(a, 1)
        return a
    a = first
    for _ in range(3):
        a = v.kbytmix_n(a, 1)
    m = a
    for k, blk in enumerate(blocks):
        c = 4 if k == len(blocks) - 1 else 3
        x = bytearray(blk)
        for _ in range(c):
            x = v.kbytmix1_keyed(x, m)
        m = x
    return m


def state65(data):
    s = 65
    first, blocks, _ = split(data, s)
    if not blocks:
        a = first
        for _ in range(4):
            a = v.state65_develop(a)
        return a
    a = first
    for _ in range(3):
        a = v.state65_develop(a)
    m = a
    for k, blk in enumerate(blocks):
        c = 4 if k == len(blocks) - 1 else 3
        x = bytearray(blk)
        for _ in range(c):
            x = v.kbytmixx_keyed(x, m, 2)
        m = x
    return m


# ------------------------------------------------------------- chained hashers

def vorta_4(data, s):
    if not data:
        return None
    p, blocks, _ = split(data, s)
    if not blocks:
        for _ in range(3):
            v.develop_e(p, 2)
        return p
    v.develop_e(p, 2)
    c = bytearray(p)
    for k, blk in enumerate(blocks):
        r = 3 if k == len(blocks) - 1 else 2
        p = bytearray(blk)
        v.k_develop_v4(p, c, c, r, 0)
        c = bytearray(p)
    return p


def vorta_5(data, s):
    if not data:
        return None
    p, blocks, _ = split(data, s)
    if not blocks:
        for _ in range(3):
            v.develop_x5(p, 2, 5)
        return p
    v.develop_x5(p, 2, 5)
    c = bytearray(p)
    for k, blk in enumerate(blocks):
        r = 3 if k == len(blocks) - 1 else 2
        p = bytearray(blk)
        v.k_develop_v4(p, c, c, r, 1)
        c = bytearray(p)
    return p


def _first_dev(num, p, z, single):
    zb = (z & 0xFFFFFFFF).to_bytes(4, "little")
    if num <= 6:
        f = {2: lambda x: v.develop_x(x, 2, 2), 3: lambda x: v.develop_x(x, 2, 5),
             4: lambda x: v.develop_o(x, 2, 2, 0), 5: lambda x: v.develop_o(x, 2, 5, 2),
             6: lambda x: v.develop_l2(x, 2)}[num]
        for _ in range(3):
            f(p)
        return
    close_r = 1 if single else 2
    if num == 7:
        co = lambda x: v.co_develop_l2(x, zb, 2)
        close = lambda x: v.develop_l2(x, close_r)
    elif num == 8:
        co = lambda x: v.co_develop_l(x, zb, 3, 3, 1)
        close = lambda x: v.develop_l2(x, close_r)
    elif num in (9, 12):
        if single:
            co = lambda x: v.co_develop_ln2(x, zb, 3, 3, 1)
        else:
            co = lambda x: v.co_develop_l(x, zb, 3, 3, 1)
        close = lambda x: v.develop_l2(x, close_r)
    elif num in (10, 13):
        co = lambda x: v.co_develop_ln2(x, zb, 3, 4, 1)
        close = lambda x: v.develop_l2(x, close_r)
    else:
        co = lambda x: v.co_develop_ln2(x, zb, 3, 2, 1)
        close = lambda x: v.develop_ln2(x, 1, 2, 1, 1)
    c = bytearray(p)
    for _ in range(3):
        co(p)
        mirror_xor(p, c)
        close(p)


def _chain(num, p, c, r):
    """Returns the new (p, c)."""
    if num <= 5:
        v.k_develop_v4(p, c, c, r, num)
        return p, bytearray(p)
    if num == 6:
        v.k_develop_v4(p, c, b"", r, 6)
        return p, bytearray(p)
    if num <= 11:
        v.k_develop_v4(p, None, c, r, num)
        mirror_xor(p, c)
        if num == 7:
            v.develop_l2(p, 1)
        elif num == 11:
            v.develop_ln2(p, 2, 1, 1, 1)
        else:
            v.develop_l2(p, 2)
        return p, bytearray(p)
    lanes = {12: 3, 13: 4, 14: 2}[num]
    sp = bytearray(p)
    v.develop_ln2(p, r, lanes, 1, 1)
    mirror_xor(p, sp)
    v.k_develop_v4(c, None, p, r, num)
    return p, c


def family(data, s, hash_id, key_raw=None, key_dev=None):
    """The dispatcher's chained family hashes; with keys, the keyed MAC."""
    if not data:
        return None
    num = FAMILY.get(hash_id, 9)
    p, blocks, z = split(data, s)
    if key_raw is not None:
        v.co_develop_ln2(p, key_raw, 2, 3, 1)
    c0 = bytearray(p)
    _first_dev(num, p, z, not blocks)
    c = bytearray(p) if blocks else c0
    for k, blk in enumerate(blocks):
        r = 3 if k == len(blocks) - 1 else 2
        p = bytearray(blk)
        p, c = _chain(num, p, c, r)
    if key_raw is None:
        return c if (blocks and num >= 12) else p
    v.co_develop_ln2(p, key_dev, 2, 3, 1)
    return c if num >= 12 else p


# --------------------------------------------------------------- keyed MAC

def developed_key(key_value, key_alloc):
    """K: allocation max(8, key allocation); its significant bytes developed."""
    used = (key_value.bit_length() + 7) // 8
    alloc = max(8, key_alloc)
    k = bytearray(key_value.to_bytes(alloc, "little"))
    sig = k[:used]
    if used >= 2:
        v.develop_ln2(sig, 2, 3, 4, 1)
    k[:used] = sig
    return bytes(k)


def trim(b):
    b = bytes(b)
    return b.rstrip(b"\0")


def mac(data, key_value, key_alloc, s, hash_id):
    """Returns the value bytes (trimmed, little-endian) or None for empty."""
    if not data:
        return None
    raw = key_value.to_bytes(key_alloc, "little")
    k = developed_key(key_value, key_alloc)
    if hash_id in ("Nzjab_6_2", "Vorta_3"):
        h = (nzjab_6_2 if hash_id == "Nzjab_6_2" else vorta_3)(data, 128)
        kused = trim(k)
        return trim(v.lonu_encipher(trim(h), kused, hash_id))
    if hash_id == "sha2":
        return trim(hmac.new(k, hashlib.sha256(data).digest(), hashlib.sha256).digest())
    if hash_id == "sha4":
        return trim(hmac.new(k, hashlib.sha512(data).digest(), hashlib.sha512).digest())
    return trim(family(data, s, hash_id, raw, k))
