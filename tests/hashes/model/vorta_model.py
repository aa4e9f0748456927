"""Independent model of the Vorta family file hashes, the keyed file MAC and
the number Feistel cipher.  Plain Python, written from the algorithm
descriptions only; slow but small.  Blocks are bytearrays, changed in place."""

M32 = 0xFFFFFFFF


def ror8(v, s):
    s &= 7
    return ((v >> s) | (v << (8 - s))) & 0xFF if s else v


def ispowof2(n):
    return n >= 2 and (n & (n - 1)) == 0


# ---------------------------------------------------------------- primitives

def int_add_offset(b, start, step):
    n = len(b)
    start &= 0xFF
    step &= 0xFF
    b[0] = (b[0] + start) & 0xFF
    for i in range(1, n):
        b[i] = (b[i - 1] + step + b[i]) & 0xFF
    for i in range(n - 1, 0, -1):
        b[i - 1] = (b[i - 1] + step + b[i]) & 0xFF


def _bytmix_a_round(b):
    n = len(b)
    for c in range(n):
        d = b[c]
        e = b[(b[(c + 1) % n] * d) % n] % n
        if e != c:
            d += ror8(b[e], c + e)
        b[c] = (63 + c + d) & 0xFF
        if c % 2 == 0:
            b[e] ^= 0xFF
    p = 0
    f = 0
    for j in range(n):
        v = b[p]
        f = v % n
        if f != p:
            v += ror8(b[f], p + f)
        b[p] = (j + v + 63) & 0xFF
        if j & 1:
            b[f] ^= 0xFF
        p = (p + f + j) % n
    return f, p


def bytmix_a(b, rounds):
    for _ in range(rounds):
        _bytmix_a_round(b)


def bytadd(b, rounds):
    n = len(b)
    s = 0
    for _ in range(rounds):
        for i in range(n):
            v = b[i]
            q = (b[(i + 1) % n] * b[v % n]) % n
            if q != i:
                v += ror8(b[q], i + q)
            b[i] = (63 + i + v) & 0xFF
            if not (i & 2):
                b[q] ^= 0xFF
        p = n // 2
        for j in range(n):
            c = b[j]
            d = b[p]
            q = ((s + d % n) & M32) % n
            if q != p:
                d += ror8(b[q], p + q)
            b[p] = (j + d + 63) & 0xFF
            if j & 2:
                b[q] ^= 0xFF
            p = (p + j + q) % n
            s = (s + c) & M32


def bytmult(b, rounds):
    n = len(b)
    e = n // 2
    for _ in range(rounds):
        for j in range(n):
            c = b[j]
            e = (e + b[c % n]) & M32
            if e & 4:
                c ^= 0xFF
                b[j] = c
            q = ((j + e) & M32) % n
            t = c * b[q] + j
            t += t >> 8
            t &= 0xFF
            if q & 1:
                t ^= 0xFF
            b[j] = t
            b[q] = ror8(b[q], j)
        nn = bytearray(b)
        p = n // 2
        for j in range(n):
            e = (e + b[b[(p + j) % n] % n]) & M32
            if e & 2:
                b[j % n] ^= 0xFF
            q = ((j + e) & M32) % n
            t = b[q] * b[p]
            t = t + j + ((j + t) >> 8)
            t &= 0xFF
            if j & 1:
                t ^= 0xFF
            nn[p] = ror8(t, p)
            p = q
        b[:] = nn


def _bytperm_round(b):
    n = len(b)
    for j in range(n):
        a = b[j]
        f = (j + b[a % n] % n) % n
        if f & 4:
            a ^= 0xFF
            b[j] = a
        t = j + ((j + a * b[f]) % 257)
        t &= 0xFF
        if f & 1:
            t ^= 0xFF
        b[j] = t
        b[f] = ror8(b[f], j)
    nn = bytearray(b)
    p = n // 2
    f = 0
    for j in range(n):
        f = (j + b[b[(p + j) % n] % n] % n) % n
        if f & 4:
            b[j % n] ^= 0xFF
        t = (j + b[f] * b[p]) % 257
        t = t + j + (t >> 8)
        t &= 0xFF
        if f & 1:
            t ^= 0xFF
        nn[p] = ror8(t, p)
        p = f
    b[:] = nn
    return f


def bytperm(b, rounds):
    for _ in range(rounds):
        _bytperm_round(b)


def rot_walk(b, steps, pos, x, y, signed_read):
    n = len(b)
    for l in range(steps):
        w = b[(pos + l) % n]
        if signed_read and w >= 128:
            w = (w - 256) & M32
        pos = w % n
        v = b[pos]
        if (v >> (l & 7)) & 1:
            b[pos] = ror8(v, x)
            y = (y + v) & 0xFF
        else:
            b[pos] = ror8(v, y)
            x = (x + v) & 0xFF


def bytrot(b, rounds):
    rot_walk(b, (len(b) * rounds) & M32, 1, b[0], b[1], True)


def _sub(sub):
    sub &= 0xFF
    return sub if sub <= 10 else 3


def bytadd_a(b, rounds, a, sub):
    n = len(b)
    sub = _sub(sub)
    s = 0

    def step(j):
        g = b[j]
        q = (((a + b[g % n]) & M32) * b[(j + 1) % n] & M32) % n
        if q != j:
            g += ror8(b[q], j + q)
        b[j] = (a + j + g) & 0xFF
        if not (j & 2):
            b[q] ^= 0xFF

    for _ in range(rounds):
        for j in range(n):
            step(j)
        for j in range(n - 1, 0, -1):
            step(j)
        p = n // 2
        for k in range(n * sub):
            g = b[k % n]
            m = b[p]
            q = ((s + m % n) & M32) % n
            if q != p:
                m += ror8(b[q], p + q)
            b[p] = (a + k + m) & 0xFF
            if k & 2:
                b[q] ^= 0xFF
            s = (s + a + g) & M32
            p = ((p + k + a + q) & M32) % n


def bytmult_a(b, rounds, a, sub):
    n = len(b)
    sub = _sub(sub)
    e = n // 2

    for _ in range(rounds):
        for j in list(range(n)) + list(range(n - 1, 0, -1)):
            f = b[j]
            e = (e + b[f % n]) & M32
            if e & 4:
                f ^= 0xFF
                b[j] = f
            g = (a + j + e) & M32
            q = g % n
            h = (j + g % 257 + b[q] * b[j]) ^ f
            h &= 0xFF
            if q & 1:
                h ^= 0xFF
            b[j] = h
            b[q] = ror8(b[q], j)
        nn = bytearray(b)
        p = n // 2
        for k in range(n * sub):
            e = (e + b[b[(p + k) % n] % n]) & M32
            if e & 2:
                b[k % n] ^= 0xFF
            g = (a + k + e) & M32
            h = (b[p] * b[g % n] + k + g % 257) ^ nn[p]
            h &= 0xFF
            if k & 1:
                h ^= 0xFF
            nn[p] = ror8(h, p)
            p = g % n
        b[:] = nn


def oneway_k_round(b):
    f_last, p_end = _bytmix_a_round(b)
    rot_walk(b, 2 * len(b), p_end, p_end & 0xFF, (f_last + p_end) & 0xFF, False)


def oneway_m_round(b):
    f = _bytperm_round(b)
    rot_walk(b, 2 * len(b), f, f & 0xFF, (2 * f) & 0xFF, False)


def state65_develop(b):
    out = bytearray(b)
    for _ in range(2):
        int_add_offset(out, 127, 1)
        oneway_m_round(out)
        oneway_k_round(out)
    return out


# -------------------------------------------------------- one-way functions

def _xor(a, b):
    return bytearray(x ^ y for x, y in zip(a, b))


def _two_branch(b, k, block_chain, copy_chain):
    c = bytearray(b)
    int_add_offset(b, 17, k)
    for f in block_chain:
        f(b)
    for f in copy_chain:
        f(c)
    b[:] = _xor(b, c)


def develop_b(b, r):
    _two_branch(b, 5, [lambda x: bytperm(x, r), lambda x: bytrot(x, r)],
                [lambda x: bytrot(x, r), lambda x: bytmix_a(x, r),
                 lambda x: int_add_offset(x, 17, 5)])


def develop_e(b, r):
    _two_branch(b, 11, [lambda x: bytperm(x, r), lambda x: bytmix_a(x, r),
                        lambda x: bytrot(x, r)],
                [lambda x: int_add_offset(x, 19, 7), lambda x: bytmix_a(x, r),
                 lambda x: bytperm(x, r), lambda x: bytrot(x, r)])


def _paths(b, paths, chain):
    acc = bytearray(len(b))
    for i in range(paths):
        p = bytearray(b)
        int_add_offset(p, i + 3, i + 1)
        chain(p, i)
        acc = _xor(acc, p)
    b[:] = acc


def develop_x(b, r, paths):
    def chain(p, i):
        bytadd(p, r)
        bytmult(p, r)
        bytrot(p, r)
    _paths(b, paths, chain)


def develop_x5(b, r, paths):
    def chain(p, i):
        bytmix_a(p, r)
        bytperm(p, r)
        bytrot(p, r)
    _paths(b, paths, chain)


def develop_o(b, r, paths, mode):
    mode &= 0xFF

    def chain(p, i):
        if mode == 0:
            bytadd_a(p, r, i, 3)
        elif mode == 1:
            bytmult_a(p, r, i, 3)
        else:
            bytadd_a(p, r, i, 3)
            bytmult_a(p, r, i, 3)
        bytrot(p, r)
    _paths(b, paths, chain)


def develop_l(b, r, p, c, d):
    c8 = c % 256
    a = bytearray(b)
    int_add_offset(a, c8, d % 256)
    m = bytearray(a)
    int_add_offset(m, c8, d % 256)
    bytadd_a(a, r, c8, 2)
    bytmult_a(m, r, c8 + 6, 2)
    res = _xor(a, m)
    for i in range(1, p // 2):
        e = c8 + i
        f = (d + i) % 256
        a = bytearray(b)
        int_add_offset(a, e, f)
        m = bytearray(a)
        bytadd_a(a, r, e, 2)
        if p % 2:
            res = _xor(res, a)
        else:
            int_add_offset(m, e, f)
            bytmult_a(m, r, e + 6, 2)
            res = _xor(_xor(res, a), m)
    b[:] = res


def develop_ln(b, r, n, kb, c):
    kb8 = kb % 256
    a = bytearray(b)
    int_add_offset(a, kb, c)
    m = bytearray(a)
    int_add_offset(m, kb, c)
    p = bytearray(m)
    bytadd_a(a, r, kb8, 2)
    bytmult_a(m, r, kb8 + 6, 2)
    res = _xor(a, m)
    for i in range(3, n + 1):
        int_add_offset(p, kb + i, c + i)
        a = bytearray(p)
        if i % 2:
            bytmult_a(a, r, kb8 + i, 2)
        else:
            bytadd_a(a, r, kb8 + i, 2)
        res = _xor(res, a)
    b[:] = res


def develop_l2(b, r):
    a = bytearray(b)
    int_add_offset(a, 3, 1)
    m = bytearray(a)
    bytadd_a(a, r, 1, 2)
    bytmult_a(m, r, 7, 2)
    b[:] = _xor(a, m)


def develop_ln2(b, r, k, a, tw):
    lanes = []
    prev = bytearray(b)
    for i in range(k):
        lane = bytearray(prev)
        int_add_offset(lane, a + i, tw + i)
        lanes.append(lane)
        prev = lane
    acc = bytearray(len(b))
    for i, lane in enumerate(lanes):
        if i % 2:
            bytadd_a(lane, r, a % 256, 2)
        else:
            bytmult_a(lane, r, a % 256 + 6, 2)
        acc = _xor(acc, lane)
    b[:] = acc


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
