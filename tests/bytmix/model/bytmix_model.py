"""Independent model of the byte-mixing family, written from the description
of the algorithms with plain integers and list indexing (every remainder
taken with %, no fast forms).  Used to cross-check the library case by case."""

M32 = 0xFFFFFFFF


def ror8(v, s):
    v &= 0xFF
    s %= 8
    return ((v >> s) | (v << (8 - s))) & 0xFF if s else v


def premix(b, start, step):
    L = len(b)
    if L < 2:
        return False
    b[0] = (b[0] + start) & 0xFF
    for i in range(1, L):
        b[i] = (b[i - 1] + step + b[i]) & 0xFF
    for i in range(L - 1, 0, -1):
        b[i - 1] = (b[i - 1] + step + b[i]) & 0xFF
    return True


def mix_a_round(B):
    L = len(B)
    for c in range(L):
        d = B[c]
        e = B[(B[(c + 1) % L] * d) % L] % L
        if e != c:
            d += ror8(B[e], c + e)
        B[c] = (63 + c + d) & 0xFF
        if c % 2 == 0:
            B[e] ^= 0xFF
    p = 0
    f = 0
    for j in range(L):
        v = B[p]
        f = v % L
        if f != p:
            v += ror8(B[f], p + f)
        B[p] = (j + v + 63) & 0xFF
        if j % 2 == 1:
            B[f] ^= 0xFF
        p = (p + f + j) % L
    return f, p


def bytmix_a(B, rounds):
    for _ in range(rounds):
        mix_a_round(B)


def bytadd(B, rounds):
    L = len(B)
    s = 0
    for _ in range(rounds):
        for n in range(L):
            b = B[n]
            q = (B[(n + 1) % L] * B[b % L]) % L
            if q != n:
                b += ror8(B[q], n + q)
            B[n] = (63 + n + b) & 0xFF
            if not (n >> 1) & 1:
                B[q] ^= 0xFF
        p = L // 2
        for j in range(L):
            c = B[j]
            d = B[p]
            q = ((s + d % L) & M32) % L
            if q != p:
                d += ror8(B[q], p + q)
            B[p] = (j + d + 63) & 0xFF
            if (j >> 1) & 1:
                B[q] ^= 0xFF
            p = (p + j + q) % L
            s = (s + c) & M32


def bytmult(B, rounds):
    L = len(B)
    e = L // 2
    for _ in range(rounds):
        for j in range(L):
            c = B[j]
            e = (e + B[c % L]) & M32
            if e & 4:
                c = c ^ 0xFF
                B[j] = c
            q = ((j + e) & M32) % L
            t = c * B[q] + j
            t += t >> 8
            B[j] = (t & 0xFF) ^ (0xFF if q % 2 else 0)
            B[q] = ror8(B[q], j)
        N = list(B)
        p = L // 2
        for j in range(L):
            e = (e + B[B[(p + j) % L] % L]) & M32
            if e & 2:
                B[j % L] ^= 0xFF
            q = ((j + e) & M32) % L
            t = B[q] * B[p]
            t = t + j + ((j + t) >> 8)
            o = (t & 0xFF) ^ (0xFF if j % 2 else 0)
            N[p] = ror8(o, p)
            p = q
        B[:] = N


def perm_round(B):
    L = len(B)
    for j in range(L):
        a = B[j]
        f = (j + B[a % L] % L) % L
        if f & 4:
            a ^= 0xFF
            B[j] = a
        t = j + (j + a * B[f]) % 257
        B[j] = (t & 0xFF) ^ (0xFF if f % 2 else 0)
        B[f] = ror8(B[f], j)
    N = list(B)
    p = L // 2
    f = 0
    for j in range(L):
        f = (j + B[B[(p + j) % L] % L] % L) % L
        if f & 4:
            B[j % L] ^= 0xFF
        t = (j + B[f] * B[p]) % 257
        t = t + j + (t >> 8)
        o = (t & 0xFF) ^ (0xFF if f % 2 else 0)
        N[p] = ror8(o, p)
        p = f
    B[:] = N
    return f


def bytperm(B, rounds):
    for _ in range(rounds):
        perm_round(B)


def rot_walk(B, S, P, X, Y, signed):
    L = len(B)
    for l in range(S):
        byte = B[((P + l) & M32) % L]
        if signed and byte >= 128:
            byte = (byte - 256) & M32
        P = byte % L
        v = B[P]
        if (v >> (l % 8)) & 1:
            B[P] = ror8(v, X)
            Y = (Y + v) & 0xFF
        else:
            B[P] = ror8(v, Y)
            X = (X + v) & 0xFF


def bytrot(B, rounds):
    L = len(B)
    rot_walk(B, (L * rounds) & M32, 1, B[0], B[1], True)


def subr(x):
    x &= 0xFF
    return 3 if x > 10 else x


def bytadd_a(B, rounds, a, sub):
    L = len(B)
    if L < 2:
        return False
    a &= M32
    sub = subr(sub)
    s = 0

    def step(j):
        g = B[j]
        q = (((a + B[g % L]) * B[(j + 1) % L]) & M32) % L
        if q != j:
            g += ror8(B[q], j + q)
        B[j] = (a + j + g) & 0xFF
        if not (j >> 1) & 1:
            B[q] ^= 0xFF

    for _ in range(rounds):
        for j in range(L):
            step(j)
        for j in range(L - 1, 0, -1):
            step(j)
        p = L // 2
        for k in range(L * sub):
            g = B[k % L]
            m = B[p]
            q = ((s + m % L) & M32) % L
            if q != p:
                m += ror8(B[q], p + q)
            B[p] = (a + k + m) & 0xFF
            if (k >> 1) & 1:
                B[q] ^= 0xFF
            s = (s + a + g) & M32
            p = ((p + k + a + q) & M32) % L
    return True


def bytmult_a(B, rounds, a, sub):
    L = len(B)
    if L < 2:
        return False
    a &= M32
    sub = subr(sub)
    st = {"e": L // 2}

    def M(j):
        f = B[j]
        st["e"] = (st["e"] + B[f % L]) & M32
        if st["e"] & 4:
            f ^= 0xFF
            B[j] = f
        g = (a + j + st["e"]) & M32
        q = g % L
        h = (j + g % 257 + B[q] * B[j]) ^ f
        B[j] = (h & 0xFF) ^ (0xFF if q % 2 else 0)
        B[q] = ror8(B[q], j)

    for _ in range(rounds):
        for j in range(L):
            M(j)
        for j in range(L - 1, 0, -1):
            M(j)
        if sub:
            N = list(B)
            p = L // 2
            for k in range(L * sub):
                st["e"] = (st["e"] + B[B[(p + k) % L] % L]) & M32
                if st["e"] & 2:
                    B[k % L] ^= 0xFF
                g = (a + k + st["e"]) & M32
                h = (B[p] * B[g % L] + k + g % 257) ^ N[p]
                o = (h & 0xFF) ^ (0xFF if k % 2 else 0)
                N[p] = ror8(o, p)
                p = g % L
            B[:] = N
    return True


def oneway_k_round(B):
    f, p = mix_a_round(B)
    rot_walk(B, 2 * len(B), p, p & 0xFF, (f + p) & 0xFF, False)


def oneway_m_round(B):
    f = perm_round(B)
    rot_walk(B, 2 * len(B), f, f & 0xFF, (2 * f) & 0xFF, False)


# ---- one-way functions -----------------------------------------------------

def develop_two(B, rounds, k, block_chain, copy_chain):
    if len(B) < 2:
        return False
    C = list(B)
    premix(B, 17, k)
    for fn in block_chain:
        fn(B, rounds)
    for fn in copy_chain:
        fn(C, rounds)
    for i in range(len(B)):
        B[i] ^= C[i]
    return True


def develop_b(B, r):
    return develop_two(B, r, 5, [bytperm, bytrot], [bytrot, bytmix_a, lambda b, _: premix(b, 17, 5)])


def develop_e(B, r):
    return develop_two(B, r, 11, [bytperm, bytmix_a, bytrot],
                       [lambda b, _: premix(b, 19, 7), bytmix_a, bytperm, bytrot])


def develop_paths(B, rounds, paths, chain):
    if paths < 2 or paths > 128 or len(B) < 2:
        return False
    R = [0] * len(B)
    for i in range(paths):
        P = list(B)
        premix(P, (i + 3) & 0xFF, (i + 1) & 0xFF)
        chain(P, rounds, i)
        R = [x ^ y for x, y in zip(R, P)]
    B[:] = R
    return True


def develop_x(B, r, paths):
    def chain(P, r, i):
        bytadd(P, r); bytmult(P, r); bytrot(P, r)
    return develop_paths(B, r, paths, chain)


def develop_x5(B, r, paths):
    def chain(P, r, i):
        bytmix_a(P, r); bytperm(P, r); bytrot(P, r)
    return develop_paths(B, r, paths, chain)


def develop_o(B, r, paths, mode):
    mode &= 0xFF

    def chain(P, r, i):
        if mode != 1:
            bytadd_a(P, r, i, 3)
        if mode != 0:
            bytmult_a(P, r, i, 3)
        bytrot(P, r)
    return develop_paths(B, r, paths, chain)


def develop_l(B, rounds, p, c, d):
    if len(B) < 2:
        return False
    c8 = c & 0xFF
    A = list(B); premix(A, c8, d & 0xFF)
    Mx = list(A); premix(Mx, c8, d & 0xFF)
    bytadd_a(A, rounds, c8, 2)
    bytmult_a(Mx, rounds, c8 + 6, 2)
    R = [x ^ y for x, y in zip(A, Mx)]
    half = int(p / 2)
    for i in range(1, half):
        e = c8 + i
        f = (d + i) & 0xFF
        A = list(B); premix(A, e & 0xFF, f)
        Mx = list(A)
        bytadd_a(A, rounds, e, 2)
        R = [x ^ y for x, y in zip(R, A)]
        if p % 2 == 0:
            premix(Mx, e & 0xFF, f)
            bytmult_a(Mx, rounds, e + 6, 2)
            R = [x ^ y for x, y in zip(R, Mx)]
    B[:] = R
    return True


def develop_ln(B, rounds, n, b, c):
    if len(B) < 2:
        return False
    b8 = b & 0xFF
    A = list(B); premix(A, b8, c & 0xFF)
    Mx = list(A); premix(Mx, b8, c & 0xFF)
    P = list(Mx)
    bytadd_a(A, rounds, b8, 2)
    bytmult_a(Mx, rounds, b8 + 6, 2)
    R = [x ^ y for x, y in zip(A, Mx)]
    for i in range(3, n + 1):
        premix(P, (b + i) & 0xFF, (c + i) & 0xFF)
        A = list(P)
        if i % 2:
            bytmult_a(A, rounds, b8 + i, 2)
        else:
            bytadd_a(A, rounds, b8 + i, 2)
        R = [x ^ y for x, y in zip(R, A)]
    B[:] = R
    return True


def develop_l2(B, rounds):
    if len(B) < 2:
        return False
    A = list(B); premix(A, 3, 1)
    Mx = list(A)
    bytadd_a(A, rounds, 1, 2)
    bytmult_a(Mx, rounds, 7, 2)
    B[:] = [x ^ y for x, y in zip(A, Mx)]
    return True


def develop_ln2(B, rounds, k, a, b):
    L = len(B)
    lanes = []
    prev = list(B)
    for i in range(k):
        lane = list(prev)
        if L > 1:
            premix(lane, (a + i) & 0xFF, (b + i) & 0xFF)
        lanes.append(lane)
        prev = lane
    acc = [0] * L
    for i, lane in enumerate(lanes):
        ok = bytadd_a(lane, rounds, a & 0xFF, 2) if i % 2 else bytmult_a(lane, rounds, (a & 0xFF) + 6, 2)
        if not ok:
            return False
        acc = [x ^ y for x, y in zip(acc, lane)]
    B[:] = acc
    return True


def is_pow2(n):
    return n >= 2 and n & (n - 1) == 0


ONEWAY = {
    0: lambda w, r: develop_e(w, r),
    1: lambda w, r: develop_x5(w, r, 5),
    2: lambda w, r: develop_x(w, r, 2),
    3: lambda w, r: develop_x(w, r, 5),
    4: lambda w, r: develop_o(w, r, 2, 0),
    5: lambda w, r: develop_o(w, r, 5, 2),
    6: lambda w, r: develop_l2(w, r),
    7: lambda w, r: develop_l(w, r, 2, 1, 1),
    8: lambda w, r: develop_l(w, r, 3, 1, 1),
    9: lambda w, r: develop_ln(w, r, 3, 1, 1),
    10: lambda w, r: develop_ln2(w, r, 4, 1, 1),
    11: lambda w, r: develop_ln2(w, r, 2, 1, 1),
    12: lambda w, r: develop_ln(w, r, 3, 1, 1),
    13: lambda w, r: develop_ln2(w, r, 4, 1, 1),
    14: lambda w, r: develop_ln2(w, r, 2, 1, 1),
}


def develop_slice(W, lo, hi, number, r):
    part = W[lo:hi]
    ok = ONEWAY[number](part, r)
    W[lo:hi] = part
    return ok


def k_develop_v4(block, key, tail, r, number):
    """Returns (ok, new block)."""
    L, T = len(block), len(tail)
    N = L + T
    W = [block[i] ^ key[i % len(key)] if key else block[i] for i in range(L)] + list(tail)
    if number <= 3:
        ok = develop_slice(W, 0, L, number, r)
    elif number <= 6:
        if is_pow2(N) or not is_pow2(L) or L <= T:
            ok = develop_slice(W, 0, N, number, r)
        else:
            ok1 = develop_slice(W, 0, L, number, r)
            ok2 = develop_slice(W, T, T + L, number, r)
            ok = ok1 and ok2
    else:
        ok = develop_slice(W, 0, N, number, r)
    return ok, W[T // 2: T // 2 + L]


def kbytmixx(src, count):
    A = list(src)
    B = list(src)
    if count > 0:
        if len(src) < 2:
            return None
        for _ in range(count):
            A[0] = (A[0] + 127) & 0xFF
            premix(A, 0, 1)
            oneway_m_round(A)
            oneway_k_round(A)
        for _ in range(count):
            B[0] = (B[0] + 63) & 0xFF
            premix(B, 0, 7)
            oneway_k_round(B)
            oneway_m_round(B)
    return [x ^ y for x, y in zip(A, B)]


def expand(inp, S, dev):
    M = max(len(inp), S)
    w = [inp[i % len(inp)] for i in range(M)]
    w = dev(w)
    return w[:S]


def bytmixmalloc_k1(inp, S):
    return expand(inp, S, lambda w: kbytmixx(w, 1))


def prepared_key(block, key):
    S, K = len(block), len(key)
    if K < S:
        P = list(key) + [(i % 256) ^ key[i % K] for i in range(K, S)]
    else:
        P = bytmixmalloc_k1(key, S)
    return [p ^ b for p, b in zip(P, block)]


def co_develop(state, data, dev):
    N, D = len(state), len(data)
    if N + D >= 32001:
        D = 32000 - N
    buf = list(state) + list(data[:max(D, 0)])
    ok = dev(buf)
    return ok, buf[:N]


def round_work(half, key, Z, mask):
    h, K = len(half), len(key)
    S = max(Z, h + K)
    W = [(half[i] + mask[i % len(mask)]) & 0xFF if mask else half[i] for i in range(h)]
    W += list(key)
    W += [i % 256 for i in range(h + K, S)]
    return W


def roundfun(half, key, r, mask, number):
    """Returns the round value or None (refused)."""
    h, K = len(half), len(key)
    if not key and not mask:
        return None
    if number in (12, 14, 17) or number > 20:
        return None
    if number == 18:
        W = round_work(half, key, 20, mask)
        D = kbytmixx(W, r)
        return D[K // 2: K // 2 + h]
    if number == 19:
        W = round_work(half, key, 20, mask)
        develop_b(W, r)
        return W[K // 2: K // 2 + h]
    kd = {20: 9, 13: 10}.get(number, number)
    if kd == 6:
        ok, out = k_develop_v4(half, mask if mask else key, [], r, 6)
    else:
        ok, out = k_develop_v4(half, mask, key, r, kd)
    return out if ok else None


def dofeistel(data, key, s, r, mask, number):
    n = len(data)
    if n < 2 or n % 2:
        return None
    s &= 0xFF
    if s >= 128:
        s -= 256
    h = n // 2
    Lh, Rh = list(data[:h]), list(data[h:])
    for _ in range(abs(s)):
        if s > 0:
            F = roundfun(Rh, key, r, mask, number)
            if F is None:
                return None
            Lh, Rh = Rh, [x ^ y for x, y in zip(Lh, F)]
        else:
            F = roundfun(Lh, key, r, mask, number)
            if F is None:
                return None
            Lh, Rh = [x ^ y for x, y in zip(Rh, F)], Lh
    return Lh + Rh
