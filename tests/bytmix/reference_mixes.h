// The family's mixing primitives as first built, kept as a reference for the
// fast forms in src/bytmix (same arguments, same results).
#pragma once

#include <cstdint>

namespace bytmix_reference {

int bytmix_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytmult(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytperm(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytrot(int32_t L, unsigned char* block, int32_t rounds);
int oneway_k(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int oneway_m(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
             uint32_t key, int32_t subrounds);
int bytmult_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
              uint32_t key, int32_t subrounds);
int bytadd_f(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
             uint32_t key, double factor);
// The multiplicative lane mix with its two first passes swapped.
int vlight_mult_swapped(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                        uint32_t key, double factor);
int longblock_mix(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, double factor);
// The family's int_add_offset as first built (a byte at a time), for L >= 2.
void premix(int32_t L, unsigned char* block, uint32_t start, uint32_t step);
// develop_ln2 on the mixes above (lanes pre-mixed with the family's own
// int_add_offset, which is not a lane mix).
int develop_ln2(unsigned char* buffer, int32_t L, int32_t rounds, int32_t k, int32_t a, int32_t b);

}  // namespace bytmix_reference
