/*
 * Takes a part file apart into its uncompressed data, tie and level, and builds a file again from
 * them. Read must succeed first; Buffer then finds a range inside the held data through its
 * directory, and edits made through that pointer are what Write puts out. Write computes the check
 * over the edited bytes, so it matches them.
 */
#include "tests/common/savepartfile.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/zstdlib/zlittleendian.h"

namespace {

constexpr u32 HeaderSize = 12, BlockHeaderSize = 9, EntrySize = 12, CheckSize = 8, TieSize = 8;
constexpr u8 CheckMark[] = {'P', 'S', 'U', 'M'};
constexpr u8 TieMark[] = {'P', 'T', 'I', 'E'};

u32 Crc(const std::vector<u8>& bytes, size_t size) {
  return u32(crc32(crc32(0, nullptr, 0), bytes.data(), uInt(size)));
}

// The negative window size selects raw deflate, with no zlib header or trailer. The output must
// already have its final size: a stream that ends early or needs more room fails.
bool Inflate(const u8* payload, u32 size, std::vector<u8>* out) {
  z_stream stream = {};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<u8*>(payload);
  stream.avail_in = size;
  stream.next_out = out->data();
  stream.avail_out = u32(out->size());
  int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.avail_out == 0;
}

}  // namespace

bool SavePartFile::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < HeaderSize + BlockHeaderSize) return false;
  u32 stored = LoadLE32(&file[0]), total = LoadLE32(&file[4]);
  m_level = LoadLE32(&file[8]);
  const u8* block = &file[HeaderSize];
  const size_t body = size_t(stored) + HeaderSize;
  // The size comparison comes first, so the mark is read only when it lies inside the file. A tie
  // counts only when a check follows it.
  const bool tied =
      body + TieSize + CheckSize == file.size() && std::equal(TieMark, TieMark + 4, &file[body]);
  m_tie.clear();
  if (tied) m_tie.assign(&file[body], &file[body] + TieSize);
  const size_t check = body + m_tie.size();
  m_checked = check + CheckSize == file.size();
  if (m_checked && (!std::equal(CheckMark, CheckMark + 4, &file[check]) ||
                    LoadLE32(&file[check + 4]) != Crc(file, check + 4)))
    return false;
  // Without a check the file must end with the block. A stored length below 9 would wrap the
  // payload subtraction below.
  if ((!m_checked && body != file.size()) || stored < BlockHeaderSize || LoadLE32(block) != total)
    return false;
  m_data.assign(total, 0);
  u32 payload = stored - BlockHeaderSize;
  if (block[8] == 1) {
    if (payload != total) return false;
    std::copy(block + BlockHeaderSize, block + stored, m_data.begin());
    return true;
  }
  return Inflate(block + BlockHeaderSize, payload, &m_data);
}

bool SavePartFile::Write(const std::string& path) const {
  u32 total = u32(m_data.size()), stored = BlockHeaderSize + total;
  std::vector<u8> file(HeaderSize + stored);
  StoreLE32(&file[0], stored);
  StoreLE32(&file[4], total);
  StoreLE32(&file[8], m_level);
  StoreLE32(&file[12], total);
  StoreLE32(&file[16], stored);
  file[20] = 1;
  std::copy(m_data.begin(), m_data.end(), file.begin() + HeaderSize + BlockHeaderSize);
  file.insert(file.end(), m_tie.begin(), m_tie.end());
  if (m_checked) {
    file.insert(file.end(), CheckMark, CheckMark + 4);
    // Taken after the tie and mark are appended but before the CRC's own four bytes, the same
    // range Read verifies.
    const u32 crc = Crc(file, file.size());
    file.resize(file.size() + 4);
    StoreLE32(&file[file.size() - 4], crc);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return bool(out);
}

u8* SavePartFile::Buffer(int type, u32* size) {
  *size = 0;
  u32 count = m_data.size() >= 4 ? LoadLE32(m_data.data()) : 0;
  // The 64-bit sum stops a damaged count at the data's end: 28 bytes hold at most two entries, at
  // 4 and 16.
  for (u32 i = 0; i < count && 4 + u64(i + 1) * EntrySize <= m_data.size(); ++i) {
    const u8* entry = &m_data[4 + i * EntrySize];
    u32 key = LoadLE32(entry), bytes = LoadLE32(entry + 4), offset = LoadLE32(entry + 8);
    if (key != u32(type) + 1 || u64(offset) + bytes > m_data.size()) continue;
    *size = bytes;
    return m_data.data() + offset;
  }
  return nullptr;
}
