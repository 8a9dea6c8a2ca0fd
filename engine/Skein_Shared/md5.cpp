/*
 * Computes an MD5 digest over data that may arrive in pieces of any size. Update gathers bytes
 * into a 64-byte block and passes each full block to Transform, which mixes it into four state
 * words. Final sends its padding through Update as well, and Compute runs the whole sequence for
 * one buffer.
 */
#include "engine/Skein_Shared/md5.h"

#include <bit>
#include <cstring>

#include "engine/zstdlib/zlittleendian.h"

namespace {

// Per-step shift amounts and the sine-derived constants of the four rounds.
constexpr u32 Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr u32 Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

MD5_t::MD5_t() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void MD5_t::Transform(const u8 block[64]) {
  u32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
  u32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (int i = 0; i < 64; ++i) {
    u32 f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The factors 5, 3 and 7 are odd, so each round still reads all 16 words once, in another
      // order: i = 16, 17, 18 gives 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The sums rely on unsigned wrap-around at 32 bits. The new word needs the old a and b, so it
    // is formed before the four words move along.
    u32 next = b + std::rotl(a + f + Sine[i] + x[g], int(Shift[i]));
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void MD5_t::Update(const void* data, size_t size) {
  auto bytes = static_cast<const u8*>(data);
  m_length += size;
  while (size) {
    // Takes what fits: with 60 bytes held and 10 given, 4 complete the block and 6 start the next.
    size_t n = 64 - m_used < size ? 64 - m_used : size;
    memcpy(m_block + m_used, bytes, n);
    m_used += n;
    bytes += n;
    size -= n;
    if (m_used == 64) {
      Transform(m_block);
      m_used = 0;
    }
  }
}

void MD5_t::Final(u8 digest[DigestSize]) {
  // Taken before padding, because Update adds the padding to m_length too.
  u64 bits = m_length * 8;
  static const u8 padding[64] = {0x80};
  // Pads to 56 bytes within a block, leaving 8 for the length. With 3 bytes held it adds 53; with
  // 60 held it adds 60, running into another block.
  size_t padLength = m_used < 56 ? 56 - m_used : 120 - m_used;
  Update(padding, padLength);
  u8 lengthBytes[8];
  for (int i = 0; i < 8; ++i) lengthBytes[i] = u8(bits >> (8 * i));
  Update(lengthBytes, 8);
  for (int i = 0; i < 4; ++i) StoreLE32(digest + 4 * i, m_state[i]);
}

void MD5_t::Compute(const void* data, size_t size, u8 digest[DigestSize]) {
  MD5_t md5;
  md5.Update(data, size);
  md5.Final(digest);
}
