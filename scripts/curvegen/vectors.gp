\\ Known-answer scalar multiples on the built-in domains, computed with PARI's
\\ own curve arithmetic: gp -q vectors.gp > ../../tests/data/elliptic_mult.txt
\\ Reads the domains from p256r1.els and generated_domains.els (see to_cpp.py).
default(parisize, 10^8);
hexs(n) = { my(s = Strprintf("%x", n)); if (#s % 2, s = Str("0", s)); s; }
print("# Scalar multiples k*P: 'domain' lines give name p a b gx gy, 'mult' lines");
print("# name k px py x y (P = (px, py), result (x, y), 'inf' for the neutral point).");
print("# Hex, most significant digit first.  Made by scripts/curvegen/vectors.gp.");
setrand(77);
emit(name, p, a, b, q, gx, gy) = {
  my(E = ellinit([a, b], p), G = [gx, gy], ks, P, R);
  print("domain ", name, " ", hexs(p), " ", hexs(lift(Mod(a,p))), " ", hexs(b), " ", hexs(gx), " ", hexs(gy));
  ks = [1, 2, 3, q - 1, q, q + 1, random(q), random(q), random(2^(#binary(q) + 8))];
  for (i = 1, #ks,
    R = ellmul(E, G, ks[i]);
    print("mult ", name, " ", hexs(ks[i]), " ", hexs(gx), " ", hexs(gy), " ",
          if (R == [0], "inf inf", Str(hexs(lift(R[1])), " ", hexs(lift(R[2]))))));
  for (i = 1, 3,
    P = ellmul(E, G, random(q));
    my(k = random(q));
    R = ellmul(E, P, k);
    print("mult ", name, " ", hexs(k), " ", hexs(lift(P[1])), " ", hexs(lift(P[2])), " ",
          hexs(lift(R[1])), " ", hexs(lift(R[2]))));
}
readdom(file) = {
  my(s = concat(Vec(readstr(file))), v = strsplit(s, " "), out = List(), w = List());
  for (i = 1, #v, my(t = v[i]); t = strjoin(strsplit(t, "\n"), ""); if (t != "", listput(w, t)));
  for (i = 1, #w, if (w[i] == "ID:",
    listput(out, [w[i+1], eval(Str("0x", w[i+3])), eval(Str("0x", w[i+5])), eval(Str("0x", w[i+7])),
                  eval(Str("0x", w[i+9])), eval(Str("0x", w[i+11])), eval(Str("0x", w[i+13]))])));
  Vec(out);
}
all = concat(readdom("p256r1.els"), readdom("generated_domains.els"));
for (i = 1, #all, my(d = all[i]); emit(d[1], d[2], d[3], d[4], d[5], d[6], d[7]));
quit
