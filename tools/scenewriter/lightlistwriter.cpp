/*
 * Collects two-word static lists and lays them out as little-endian bytes behind a four-word
 * header; handles count words from the block's start, so they stay valid as lists are added.
 */
#include "tools/scenewriter/lightlistwriter.h"

#include "engine/enginedata/listuser.h"

u32 LightListWriter::AddEmptyList() {
  u32 handle = ListUser::HeaderWords + u32(m_lists.size());
  m_lists.push_back(0);                    // no overflow chunk
  m_lists.push_back(ListUser::EmptyList);  // no packed entry
  return handle;
}

std::vector<u8> LightListWriter::Block(u32 runtimeLists, u32 chunks) const {
  std::vector<u32> words = {ListUser::HeaderWords + u32(m_lists.size()), chunks * ListUser::ChunkWords,
                            runtimeLists * ListUser::HeadWords, 0};
  words.insert(words.end(), m_lists.begin(), m_lists.end());
  // Header words 1 and 2 already count words, so they size the zeroed room directly.
  words.resize(words.size() + words[1] + words[2], 0);
  std::vector<u8> bytes;
  for (u32 word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(word >> shift));
  }
  return bytes;
}
