\\ Generates the built-in curve domains of the elliptic-curve engine.
\\ Run: gp -q curvegen.gp   (writes the domains in the domain list layout to stdout)
\\
\\ stretchdom_253: random 253-bit p = 3 mod 4, a = -3, random b, point count by SEA,
\\                 repeated until the order is prime.
\\ holmer_768_1, stretchdom_1024: complex multiplication with discriminant D = -19
\\                 (class number 1, j = -96^3). 4p = t^2 + 19 v^2 gives the two
\\                 possible orders p + 1 -+ t; the curve y^2 = x^3 + 3k x + 2k with
\\                 k = j / (1728 - j) is twisted by u, u^2 = -1/k, so that a = -3
\\                 (p = 3 mod 4 makes -1 a non-residue, so b -> -b is the quadratic
\\                 twist and keeps a = -3).
\\ Every domain: p = 3 mod 4, prime order q (cofactor 1), q != p, no small embedding
\\ degree (p^i mod q != 1 for i < 50000); base point from a seeded random x.

default(parisize, 4*10^8);

hexs(n) = { my(s = Strprintf("%x", n)); if (#s % 2, s = Str("0", s)); s; }

mov_ok(p, q) = { my(x = Mod(1, q)); for (i = 1, 49999, x *= p; if (x == 1, return(0))); 1; }

\\ base point: x drawn at random below p until x^3 + a x + b is a square; y the
\\ square root below p/2.
basepoint(E, a, b, p) =
{
  my(x, r, y);
  while (1,
    x = random(p);
    r = Mod(x, p)^3 + a * x + b;
    if (r != 0 && issquare(r),
      y = lift(sqrt(r));
      if (y > (p - 1) / 2, y = p - y);
      return([x, y])));
}

emit(name, p, a, b, q, G) =
{
  print("ID: ", name, " ");
  print("MODUL: ", hexs(p), " ");
  print("coeff_A: ", hexs(lift(Mod(a, p))), " ");
  print("coeff_B: ", hexs(lift(Mod(b, p))), " ");
  print("q_MODUL: ", hexs(q), " ");
  print("X0: ", hexs(G[1]), " ");
  print("Y0: ", hexs(G[2]), " ");
  print(" ");
}

check_domain(p, a, b, q, G) =
{
  my(E = ellinit([a, b], p));
  if (p % 4 != 3, error("p not 3 mod 4"));
  if (!ispseudoprime(p) || !ispseudoprime(q), error("not prime"));
  if (!ellisoncurve(E, G), error("G off curve"));
  if (ellmul(E, G, q) != [0], error("q G != O"));
  if (q == p || !mov_ok(p, q), error("weak"));
}

gen_sea(name, bits) =
{
  my(p, b, E, q, G, tries = 0);
  while (1,
    p = 2^(bits - 1) + random(2^(bits - 1));
    p = p - p % 4 + 3;
    if (!ispseudoprime(p), next);
    b = random(p);
    if ((4 * (-3)^3 + 27 * b^2) % p == 0, next);
    E = ellinit([-3, b], p);
    tries++;
    q = ellsea(E, 1);
    if (q == 0 || !ispseudoprime(q) || q == p || !mov_ok(p, q), next);
    G = basepoint(E, -3, b, p);
    check_domain(p, -3, b, q, G);
    write("/dev/stderr", name, ": ", tries, " curves counted");
    emit(name, p, -3, b, q, G);
    return);
}

\\ qbytes: wanted count of significant bytes of q
gen_cm(name, bits, qbytes) =
{
  my(D = 19, j = -884736, t, v, N, p, k, u, b, n, E, P, G, half = bits \ 2);
  while (1,
    t = random(2^(half + 1));
    v = random(2^(half + 1));
    N = t^2 + D * v^2;
    if (N % 4, next);
    p = N / 4;
    if (#binary(p) != bits || p % 4 != 3 || !ispseudoprime(p), next);
    foreach ([p + 1 - t, p + 1 + t], n,
      if (#binary(n) > 8 * qbytes || #binary(n) <= 8 * (qbytes - 1) || !ispseudoprime(n), next);
      k = Mod(j, p) / (1728 - j);
      if (!issquare(-1 / k), next);
      u = sqrt(-1 / k);
      b = lift(2 * k * u^3);
      if (lift(3 * k * u^2) != p - 3, error("twist"));
      E = ellinit([-3, b], p);
      P = random(E);
      if (ellmul(E, P, n) != [0], b = p - b; E = ellinit([-3, b], p); P = random(E));
      if (ellmul(E, P, n) != [0], error("order"));
      if (n == p || !mov_ok(p, n), next);
      G = basepoint(E, -3, b, p);
      check_domain(p, -3, b, n, G);
      write("/dev/stderr", name, ": t = ", t, " v = ", v);
      emit(name, p, -3, b, n, G);
      return));
}

setrand(20240611);
gen_sea("stretchdom_253", 253);
setrand(768001);
gen_cm("holmer_768_1", 768, 96);
setrand(1024001);
gen_cm("stretchdom_1024", 1024, 128);
quit
