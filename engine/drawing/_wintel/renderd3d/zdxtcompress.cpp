// DXT block encoder: an exhaustive endpoint search on the primary channel, then fits of the other
// two channels to the indices that search fixed. Everything is in fixed local arrays.
#include "engine/drawing/_wintel/renderd3d/zdxtcompress.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kTexels = 16;
// How far beyond the block's own range, on the 8-bit scale, the endpoint search may go on either
// side.
constexpr int kSpread = 32;
constexpr int kWorstError = 0x7FFFFFFF;
enum { kRed, kGreen, kBlue, kAlpha };

// Working state of one block, filled stage by stage: texels, search ranges, channel order, best
// endpoints, then indices. order[0] is the primary channel, and best0 and best1 are the endpoints
// on the 8-bit scale.
struct Block {
  bool three = false;
  int c[4][kTexels] = {};  // red, green, blue, binary alpha (0 or 255)
  int low[3] = {}, high[3] = {};
  int order[3] = {kRed, kGreen, kBlue};
  int step0 = 8, step1 = 8;
  int best0[3] = {}, best1[3] = {};
  int index[kTexels] = {};

  bool Transparent(int t) const { return c[kAlpha][t] == 0; }
  // In three-colour mode entry 3 is the transparent one, so the nearest-colour search must not
  // offer it.
  int Candidates() const { return three ? 3 : 4; }
};

void ReadTexels(Block& b, int pitch, int x, int y, const uint32_t* texels) {
  for (int t = 0; t < kTexels; ++t) {
    // Texel t is row t / 4, column t % 4 of the block: t = 6 is row 1, column 2.
    uint32_t v = texels[(y + t / 4) * pitch + x + t % 4];
    b.c[kRed][t] = int(v & 0xFF);
    b.c[kGreen][t] = int((v >> 8) & 0xFF);
    b.c[kBlue][t] = int((v >> 16) & 0xFF);
    b.c[kAlpha][t] = (v >> 24) >= 128 ? 255 : 0;
  }
}

void SetSearchRanges(Block& b) {
  int lo[4], hi[4];
  // Alpha counts here too. In a uniform block low equals high in each colour channel, so each
  // search tries a single pair.
  bool uniform = true;
  for (int ch = 0; ch < 4; ++ch) {
    lo[ch] = *std::min_element(b.c[ch], b.c[ch] + kTexels);
    hi[ch] = *std::max_element(b.c[ch], b.c[ch] + kTexels);
    uniform = uniform && lo[ch] == hi[ch];
  }
  for (int ch = 0; ch < 3; ++ch) {
    int q = ch == kGreen && !b.three ? 0xFC : 0xF8;
    // The widened range is cut to the endpoint grid: red from 100 to 180 becomes 68 to 212, then
    // 64 to 208 under the 0xF8 mask.
    b.low[ch] = (uniform ? lo[ch] : std::max(lo[ch] - kSpread, 0)) & q;
    b.high[ch] = (uniform ? lo[ch] : std::min(hi[ch] + kSpread, 255)) & q;
  }
}

float Variance(const int* v) {
  float sum = 0, squares = 0;
  for (int t = 0; t < kTexels; ++t) {
    sum += float(v[t]);
    squares += float(v[t]) * float(v[t]);
  }
  // Mean of the squares less the square of the mean; only the order of the three results matters.
  return squares * (1.0f / 16) - sum * sum * (1.0f / 16) * (1.0f / 16);
}

void OrderChannels(Block& b) {
  float var[3] = {Variance(b.c[kRed]), Variance(b.c[kGreen]), Variance(b.c[kBlue])};
  auto exchange = [&](int i, int j) {
    if (var[b.order[i]] < var[b.order[j]]) std::swap(b.order[i], b.order[j]);
  };
  // Three compare-and-swaps sort the channels by falling variance. The comparison is strict, so
  // equal variances leave red, green, blue.
  exchange(0, 1);
  exchange(0, 2);
  exchange(1, 2);
  bool greenPrimary = b.order[0] == kGreen;
  // These steps serve all three channel searches, not just the primary one. Four is the spacing of
  // 6-bit green, eight that of a 5-bit channel.
  b.step0 = greenPrimary && !b.three ? 4 : 8;
  b.step1 = greenPrimary ? 4 : 8;
}

// One channel of the encoder's palette from the endpoint values e0 and e1 (8-bit scale).
void Palette(const Block& b, int ch, int e0, int e1, int* pal) {
  // Copies the high bits into the empty low ones so the top endpoint reaches full scale: 248 | 248
  // >> 5 and 252 | 252 >> 6 are both 255.
  int x0 = ch == kGreen && !b.three ? e0 | e0 >> 6 : e0 | e0 >> 5;
  int x1 = ch == kGreen ? e1 | e1 >> 6 : e1 | e1 >> 5;
  if (b.three) {
    for (int i = 0; i < 3; ++i) pal[i] = ((2 - i) * x0 + i * x1) / 2;
    pal[3] = 0;
  } else {
    // Entries run evenly from x0 to x1, and the added 1 rounds the thirds: 0 and 255 give 0, 85,
    // 170, 255. This is not the stored order; WriteBlock converts the indices.
    for (int i = 0; i < 4; ++i) pal[i] = ((3 - i) * x0 + i * x1 + 1) / 3;
  }
}

int Square(int v) { return v * v; }

// The candidate entry nearest to value (lowest index on ties).
int Nearest(const Block& b, const int* pal, int value) {
  int best = 0;
  for (int i = 1; i < b.Candidates(); ++i)
    if (Square(value - pal[i]) < Square(value - pal[best])) best = i;
  return best;
}

int PrimaryError(const Block& b, int ch, const int* pal, int bound) {
  int sum = 0;
  // Stops once the sum passes bound. The partial sum is then already above the caller's best, so
  // the pair is rejected as a full sum would be.
  for (int t = 0; t < kTexels && sum <= bound; ++t)
    sum += Square(b.c[ch][t] - pal[b.Transparent(t) ? 3 : Nearest(b, pal, b.c[ch][t])]);
  return sum;
}

int FittedError(const Block& b, int ch, const int* pal, int bound) {
  int sum = 0;
  for (int t = 0; t < kTexels && sum <= bound; ++t) sum += Square(b.c[ch][t] - pal[b.index[t]]);
  return sum;
}

// The double loop over the endpoints of channel ch, keeping the first pair of smallest error.
template <typename ErrorFn>
void SearchChannel(Block& b, int ch, ErrorFn error) {
  // The worst real sum is 16 x 255 x 255 = 1040400, so the first pair tried is accepted and the
  // endpoints are set.
  int best = kWorstError;
  int pal[4];
  for (int e0 = b.low[ch]; e0 <= b.high[ch]; e0 += b.step0)
    for (int e1 = b.low[ch]; e1 <= b.high[ch]; e1 += b.step1) {
      Palette(b, ch, e0, e1, pal);
      int sum = error(b, ch, pal, best);
      if (sum < best) {
        best = sum;
        b.best0[ch] = e0;
        b.best1[ch] = e1;
      }
    }
}

void FixIndices(Block& b) {
  int p = b.order[0], pal[4];
  Palette(b, p, b.best0[p], b.best1[p], pal);
  for (int t = 0; t < kTexels; ++t) b.index[t] = b.Transparent(t) ? 3 : Nearest(b, pal, b.c[p][t]);
}

uint32_t Pack565(const int* rgb) {
  return uint32_t((rgb[kRed] & 0xF8) << 8 | (rgb[kGreen] & 0xFC) << 3 | rgb[kBlue] >> 3);
}

void MapIndices(Block& b, const int* map) {
  for (int& i : b.index) i = map[i];
}

void WriteBlock(Block& b, uint8_t* out) {
  uint32_t colour0 = Pack565(b.best0), colour1 = Pack565(b.best1);
  static const int kReverse[4] = {3, 2, 1, 0}, kFourOrder[4] = {0, 2, 3, 1};
  static const int kThreeSwap[4] = {2, 1, 0, 3}, kThreeOrder[4] = {0, 2, 1, 3};
  // A decoder tells the mode from the order of the two colours. Swapping them reverses the
  // palette, so the indices follow: 0 to 3 become 3 to 0, or in three-colour mode 0 and 2 trade
  // places and 3 stays.
  if (b.three ? colour1 < colour0 : colour0 < colour1) {
    std::swap(colour0, colour1);
    MapIndices(b, b.three ? kThreeSwap : kReverse);
  }
  // The block format puts both endpoints first and the blends after, so in four-colour mode 3
  // becomes 1, 1 becomes 2 and 2 becomes 3. This must come after the reversal, which works on the
  // evenly running order.
  MapIndices(b, b.three ? kThreeOrder : kFourOrder);
  uint32_t words[2] = {colour0 | colour1 << 16, 0};
  for (int t = 0; t < kTexels; ++t) words[1] |= uint32_t(b.index[t]) << (2 * t);
  std::memcpy(out, words, sizeof words);
}

}  // namespace

int DXTCompressBlock(bool threeColour, int pitch, int x, int y, const uint32_t* texels, void* out) {
  Block b;
  b.three = threeColour;
  ReadTexels(b, pitch, x, y, texels);
  SetSearchRanges(b);
  OrderChannels(b);
  SearchChannel(b, b.order[0], PrimaryError);
  // FittedError reads these indices, so they must be fixed between the primary search and the
  // other two.
  FixIndices(b);
  SearchChannel(b, b.order[1], FittedError);
  SearchChannel(b, b.order[2], FittedError);
  WriteBlock(b, static_cast<uint8_t*>(out));
  return 0;
}

int DXT3CompressBlock(bool threeColour, int pitch, int x, int y, const uint32_t* texels, void* out) {
  uint64_t alpha = 0;
  // The shift keeps the top four alpha bits, so 0x80 is stored as 8.
  for (int t = 0; t < kTexels; ++t)
    alpha |= uint64_t(texels[(y + t / 4) * pitch + x + t % 4] >> 28) << (4 * t);
  uint32_t words[2] = {uint32_t(alpha), uint32_t(alpha >> 32)};
  auto* bytes = static_cast<uint8_t*>(out);
  std::memcpy(bytes, words, sizeof words);
  return DXTCompressBlock(threeColour, pitch, x, y, texels, bytes + 8);
}
