/*
 * Keeps a tree of tagged nodes, each with a list of sized data items, and turns it into one flat
 * image and back. CalcSize prepares every node's header words, children before parents, and Write
 * then emits header, children and data in that order, so the tree must not change between the two.
 * LoadChunk rebuilds a tree from an image, while the ChunkImage functions read one in place. Both
 * follow the stored sizes and offsets unchecked, so an image of uncertain origin has to pass
 * ChunkImageIsValid first.
 */
#include "engine/zstdlib/chunk.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

u32 LoadWord(const void* image, u32 wordIndex) {
  return LoadLE32(static_cast<const u8*>(image) + wordIndex * 4);
}

bool HasFlags(u32 sizeWord) { return (sizeWord & (CHUNK::ChildrenFlag | CHUNK::ItemListFlag)) != 0; }

// Word index of the item count (bit 30): after the child count when bit 31 is set too.
u32 ItemListWord(u32 sizeWord) { return (sizeWord & CHUNK::ChildrenFlag) ? 4 : 3; }

// The header is tag and size word, then, if either flag is set, the data offset, the child count
// (bit 31) and the item count with one size per item (bit 30). With both flags and 2 items that is
// 3 + 1 + 1 + 2 = 7 words, 28 bytes.
u32 HeaderSizeOf(const void* image) {
  u32 sizeWord = LoadWord(image, 1);
  if (!HasFlags(sizeWord)) return 8;
  u32 words = 3 + ((sizeWord & CHUNK::ChildrenFlag) ? 1 : 0);
  if (sizeWord & CHUNK::ItemListFlag) words += 1 + LoadWord(image, ItemListWord(sizeWord));
  return words * 4;
}

u32 DataOffsetOf(const void* image) {
  u32 sizeWord = LoadWord(image, 1);
  return HasFlags(sizeWord) ? LoadWord(image, 2) : 8;
}

const void* StepImage(const void* image, u32 bytes) { return static_cast<const u8*>(image) + bytes; }

bool CheckImage(const void* image, u32 available, int depth);

// Children lie one after another between the header and the data offset.
bool CheckChildren(const void* image, u32 headerSize, u32 dataOffset, int depth) {
  u32 count = ChunkImageChildCount(image);
  u32 position = headerSize;
  for (u32 i = 0; i < count; ++i) {
    // An accepted child is no larger than the space left, so position never passes dataOffset and
    // this unsigned subtraction cannot wrap.
    if (dataOffset - position < 8) return false;
    const void* child = StepImage(image, position);
    if (!CheckImage(child, dataOffset - position, depth + 1)) return false;
    position += LoadWord(child, 1) & CHUNK::SizeMask;
  }
  return true;
}

bool CheckItems(const void* image, u32 size, u32 dataOffset) {
  u32 sizeWord = LoadWord(image, 1);
  if (!(sizeWord & CHUNK::ItemListFlag)) return true;
  u32 listWord = ItemListWord(sizeWord);
  u32 count = LoadWord(image, listWord);
  // Summed in 64 bits, so that large item sizes cannot wrap round to a small total.
  u64 total = 0;
  for (u32 i = 0; i < count; ++i) total += LoadWord(image, listWord + 1 + i);
  // The sum may fall short of the data area because the writer pads it: items of 3 and 2 bytes
  // occupy 8.
  return total <= size - dataOffset;
}

// Each test makes the next read possible: first the two leading words, then the fixed header
// words, then the item sizes, and only then the children and data. The depth limit bounds the
// recursion through CheckChildren.
bool CheckImage(const void* image, u32 available, int depth) {
  if (depth > MaxChunkDepth || available < 8) return false;
  u32 sizeWord = LoadWord(image, 1);
  u32 size = sizeWord & CHUNK::SizeMask;
  if (size < 8 || size > available) return false;
  if (!HasFlags(sizeWord)) return true;
  u32 fixedWords =
      3 + ((sizeWord & CHUNK::ChildrenFlag) ? 1 : 0) + ((sizeWord & CHUNK::ItemListFlag) ? 1 : 0);
  if (size < fixedWords * 4) return false;
  if (sizeWord & CHUNK::ItemListFlag) {
    u32 count = LoadWord(image, ItemListWord(sizeWord));
    // Dividing the space left, rather than multiplying the count, keeps a huge count from
    // overflowing here and in HeaderSizeOf. With both flags and a size of 28, at most (28 - 20) /
    // 4 = 2 items fit.
    if (count > (size - fixedWords * 4) / 4) return false;
  }
  u32 headerSize = HeaderSizeOf(image);
  u32 dataOffset = LoadWord(image, 2);
  // This keeps both spans from being negative: the children between header and data offset, and
  // the data from there to the end.
  if (dataOffset < headerSize || dataOffset > size) return false;
  return CheckChildren(image, headerSize, dataOffset, depth) && CheckItems(image, size, dataOffset);
}

}  // namespace

// Construction and the tree ---------------------------------------------------------------------

CHUNK::CHUNK(u32 tag, CHUNK* parent, int position) : m_tag(tag) { LinkInto(parent, position); }

CHUNK::CHUNK(const CHUNK& source, CHUNK* parent) : m_tag(source.m_tag) {
  LinkInto(parent, -1);
  CopyFrom(&source);
}

// Deleting a child unlinks it, which moves m_firstChild on to the next one and so ends the loop.
// The node leaves its own parent last.
CHUNK::~CHUNK() {
  while (m_firstChild) delete m_firstChild;
  RemoveData(-1);
  EngineFree(m_header);
  Unlink();
}

void CHUNK::Unlink() {
  if (!m_parent) return;
  (m_prev ? m_prev->m_next : m_parent->m_firstChild) = m_next;
  (m_next ? m_next->m_prev : m_parent->m_lastChild) = m_prev;
  m_parent = m_next = m_prev = nullptr;
}

// Inserts before the child now at the position; a negative position or one past the end appends.
// The old links are overwritten, not mended, so a node that has a parent must go through Unlink
// first.
void CHUNK::LinkInto(CHUNK* parent, int position) {
  m_parent = parent;
  if (!parent) return;
  CHUNK* before = position < 0 ? nullptr : parent->GetChild(position);
  m_next = before;
  m_prev = before ? before->m_prev : parent->m_lastChild;
  (m_prev ? m_prev->m_next : parent->m_firstChild) = this;
  (before ? before->m_prev : parent->m_lastChild) = this;
}

// Unlinking comes first, so the position counts the siblings without this node: moving A to 1
// among A, B, C gives B, A, C. A null parent makes the node a root.
void CHUNK::SetParent(CHUNK* parent, int position) {
  Unlink();
  LinkInto(parent, position);
}

// Adds deep copies of the other's children and items behind those already here; nothing is
// replaced and the tag stays.
int CHUNK::CopyFrom(const CHUNK* other) {
  for (CHUNK* child = other->m_firstChild; child; child = child->m_next) new CHUNK(*child, this);
  other->CopyDataTo(this);
  return 1;
}

int CHUNK::CopyDataTo(CHUNK* other) const {
  int count = 0;
  for (CHUNKDATA* item = m_firstData; item; item = item->next, ++count)
    other->AddData(item->data, item->size);
  return count;
}

CHUNK* CHUNK::CreateChild(u32 tag) { return new CHUNK(tag, this, -1); }

CHUNK* CHUNK::AddChild(u32 tag) { return CreateChild(tag); }

int CHUNK::CountChildren() const {
  int count = 0;
  for (CHUNK* child = m_firstChild; child; child = child->m_next) ++count;
  return count;
}

CHUNK* CHUNK::FindChild(u32 tag) const {
  for (CHUNK* child = m_firstChild; child; child = child->m_next) {
    if (child->m_tag == tag) return child;
  }
  return nullptr;
}

int CHUNK::IndexOfChild(const CHUNK* wanted) const {
  int index = 0;
  for (CHUNK* child = m_firstChild; child; child = child->m_next, ++index) {
    if (child == wanted) return index;
  }
  return -1;
}

CHUNK* CHUNK::GetChild(int index) const {
  CHUNK* child = m_firstChild;
  for (int i = 0; child && i < index; ++i) child = child->m_next;
  return index < 0 ? nullptr : child;
}

// Data items ------------------------------------------------------------------------------------

CHUNKDATA* CHUNK::NewItem(const void* data, u32 size) {
  auto* item = static_cast<CHUNKDATA*>(EngineAlloc(sizeof(CHUNKDATA)));
  item->owner = this;
  item->prev = item->next = nullptr;
  item->size = size;
  // An empty item still gets a one-byte buffer, and its source pointer is not read, so it may be
  // null.
  item->data = static_cast<u8*>(EngineAlloc(size ? size : 1));
  if (size) memcpy(item->data, data, size);
  return item;
}

// A count of zero makes the next ItemAt with a valid index rebuild the array. Whatever shifts or
// removes items has to call this, or the array would keep outdated pointers.
void CHUNK::DiscardIndex() {
  EngineFree(m_index);
  m_index = nullptr;
  m_indexCount = 0;
}

// The item at the index, rebuilding the index when the index asked for lies beyond it; null (after
// the operation's message) for a bad index.
CHUNKDATA* CHUNK::ItemAt(int index, const char* operation) {
  if (index >= m_indexCount) {
    DiscardIndex();
    int count = CountData();
    if (count) {
      m_index = static_cast<CHUNKDATA**>(EngineAlloc(sizeof(CHUNKDATA*) * size_t(count)));
      int i = 0;
      for (CHUNKDATA* item = m_firstData; item; item = item->next) m_index[i++] = item;
      m_indexCount = count;
    }
  }
  if (index < 0 || index >= m_indexCount) {
    ZLOG("CHUNK::%s, Tried to %s a number that was too high\n", operation,
         strcmp(operation, "ReplaceData") == 0 ? "change" : "read");
    return nullptr;
  }
  return m_index[index];
}

// The index may stay as it is, since appending moves no earlier item. If it holds 3 entries and a
// fourth item is added, asking for item 3 lies beyond it and triggers the rebuild.
CHUNKDATA* CHUNK::AddData(const void* data, u32 size) {
  CHUNKDATA* item = NewItem(data, size);
  item->prev = m_lastData;
  (m_lastData ? m_lastData->next : m_firstData) = item;
  m_lastData = item;
  return item;
}

CHUNKDATA* CHUNK::AddString(const char* text) { return AddData(text, u32(strlen(text) + 1)); }

CHUNKDATA* CHUNK::CopyData(CHUNK* other, int first) {
  if (!ItemAt(first, "CopyData")) return nullptr;
  CHUNKDATA* last = nullptr;
  for (int i = first; i < m_indexCount; ++i) last = other->AddData(m_index[i]->data, m_index[i]->size);
  return last;
}

int CHUNK::CountData() const {
  int count = 0;
  for (CHUNKDATA* item = m_firstData; item; item = item->next) ++count;
  return count;
}

void* CHUNK::GetData(int index) {
  CHUNKDATA* item = ItemAt(index, "GetData");
  return item ? item->data : nullptr;
}

void* CHUNK::GetDataAt(int index) { return GetData(index); }

u32 CHUNK::GetDataSize(int index) {
  CHUNKDATA* item = ItemAt(index, "GetDataSize");
  return item ? item->size : 0;
}

// The first value of that width stored in the item; an item too short gives zero bytes for the
// rest rather than reading past it.
template <class T>
T CHUNK::FirstValue(int index) {
  T value{};
  CHUNKDATA* item = ItemAt(index, "GetData");
  if (item) memcpy(&value, item->data, item->size < sizeof value ? item->size : sizeof value);
  return value;
}

// These typed readers return zero for a bad index, just as for a stored zero; the logged message
// is the only difference.
s32 CHUNK::GetDataInt(int index) { return FirstValue<s32>(index); }
float CHUNK::GetDataFloat(int index) { return FirstValue<float>(index); }
double CHUNK::GetDataDouble(int index) { return FirstValue<double>(index); }
char CHUNK::GetDataChar(int index) { return FirstValue<char>(index); }

// The new item goes before an existing one, so this cannot append: with 2 items, indexes 0 and 1
// work, while 2 logs a message and returns null.
CHUNKDATA* CHUNK::InsertData(int index, const void* data, u32 size) {
  CHUNKDATA* before = ItemAt(index, "InsertData");
  if (!before) return nullptr;
  CHUNKDATA* item = NewItem(data, size);
  item->next = before;
  item->prev = before->prev;
  (before->prev ? before->prev->next : m_firstData) = item;
  before->prev = item;
  DiscardIndex();
  return item;
}

// A negative index removes all items; otherwise next stays null and the loop ends after one.
void CHUNK::RemoveData(int index) {
  CHUNKDATA* item = index < 0 ? m_firstData : ItemAt(index, "RemoveData");
  while (item) {
    CHUNKDATA* next = index < 0 ? item->next : nullptr;
    (item->prev ? item->prev->next : m_firstData) = item->next;
    (item->next ? item->next->prev : m_lastData) = item->prev;
    EngineFree(item->data);
    EngineFree(item);
    item = next;
  }
  DiscardIndex();
}

void CHUNK::ReplaceData(int index, const void* data, u32 size) {
  CHUNKDATA* item = ItemAt(index, "ReplaceData");
  if (!item) return;
  // The copy is made before the old buffer is freed, so the new data may come from the item
  // itself. The item keeps its place, which leaves the index valid.
  u8* copy = static_cast<u8*>(EngineAlloc(size ? size : 1));
  if (size) memcpy(copy, data, size);
  EngineFree(item->data);
  item->data = copy;
  item->size = size;
}

// Images ----------------------------------------------------------------------------------------

u32 CHUNK::CalcSize(bool merge) {
  // The totals are kept in 64 bits so that the check against the 30-bit limit sees the true sum.
  u64 childTotal = 0;
  u32 childCount = 0;
  for (CHUNK* child = m_firstChild; child; child = child->m_next, ++childCount) {
    childTotal += child->CalcSize(merge);
  }
  u64 dataTotal = 0;
  u32 itemCount = 0;
  for (CHUNKDATA* item = m_firstData; item; item = item->next, ++itemCount) dataTotal += item->size;
  // Data is padded to whole words, 5 bytes to 8, which keeps every header in the image at a
  // multiple of 4.
  dataTotal = (dataTotal + 3) & ~u64(3);
  bool children = childCount > 0;
  // Without an item list the reader knows only the padded length, so a lone item of 5 bytes comes
  // back from LoadChunk as 8.
  bool itemList = itemCount > 1 && !merge;

  // One empty child and items of 3 and 2 bytes give 2 + 1 + 1 + 3 = 7 words. The total is then 28
  // + 8 for the child + 8 of padded data = 44, with the data offset at 36.
  u32 words = 2 + ((children || itemList) ? 1 : 0) + (children ? 1 : 0) + (itemList ? 1 + itemCount : 0);
  u64 total = u64(words) * 4 + childTotal + dataTotal;
  // The size word has 30 bits; a larger tree cannot be written as one image.
  Z_CHECK(total <= SizeMask);

  EngineFree(m_header);
  m_headerSize = words * 4;
  m_header = static_cast<u32*>(EngineAlloc(m_headerSize));
  m_sizeWord = (u32(total) & SizeMask) | (children ? ChildrenFlag : 0) | (itemList ? ItemListFlag : 0);
  u32* word = m_header;
  *word++ = m_tag;
  *word++ = m_sizeWord;
  if (children || itemList) *word++ = u32(m_headerSize + childTotal);
  if (children) *word++ = childCount;
  if (itemList) {
    *word++ = itemCount;
    for (CHUNKDATA* item = m_firstData; item; item = item->next) *word++ = item->size;
  }
  return m_sizeWord & SizeMask;
}

void CHUNK::Write(u8** cursor) {
  // The buffer at the cursor must have room for the size the last CalcSize returned; the cursor
  // ends just behind the bytes written.
  u8* out = *cursor;
  // Header words are stored as little-endian whatever the machine; item bytes are copied as they
  // are.
  for (u32 i = 0; i < m_headerSize / 4; ++i, out += 4) StoreLE32(out, m_header[i]);
  for (CHUNK* child = m_firstChild; child; child = child->m_next) child->Write(&out);
  u32 dataBytes = 0;
  for (CHUNKDATA* item = m_firstData; item; item = item->next) {
    if (item->size) memcpy(out, item->data, item->size);
    out += item->size;
    dataBytes += item->size;
  }
  // Must add the same padding CalcSize counted, or the stored sizes would no longer match the
  // bytes.
  while (dataBytes & 3) {
    *out++ = 0;
    ++dataBytes;
  }
  *cursor = out;
}

// With merge the item sizes are dropped throughout the tree, so a node's items load as one run: 3
// and 2 bytes become a single item of 8.
void CHUNK::Serialize(u8** cursor, bool merge) {
  CalcSize(merge);
  Write(cursor);
}

// This is the unmerged size, which is never below the merged one, so a buffer of this size suits
// either form of Serialize. The call also rebuilds the stored headers.
u32 CHUNK::GetSize() { return CalcSize(false) & SizeMask; }

void CHUNK::PrintStatus(int indent) {
  if (indent == 0) CalcSize(false);
  char tag[5];
  for (int i = 0; i < 4; ++i) {
    // The lowest byte of the tag is printed first, and unprintable ones become dots: 0x00434241
    // shows as ABC.
    char c = char(m_tag >> (8 * i));
    tag[i] = (c >= 32 && c < 127) ? c : '.';
  }
  tag[4] = 0;
  u32 bytes = 0;
  for (CHUNKDATA* item = m_firstData; item; item = item->next) bytes += item->size;
  ZLOG("%s%s: Count %d Size=%d", IndentString(indent), tag, CountData(), int(bytes));
  for (CHUNK* child = m_firstChild; child; child = child->m_next) child->PrintStatus(indent + 6);
}

// Free helpers ----------------------------------------------------------------------------------

void NextChunk(CHUNK** chunk, CHUNK* root) {
  // Steps through the tree parent first: to the first child, else the next sibling, else the next
  // sibling of the nearest ancestor that has one.
  CHUNK* current = *chunk;
  if (!current) return;
  if (current->GetFirstChild()) {
    *chunk = current->GetFirstChild();
    return;
  }
  // Stopping at root keeps the walk from going on to root's own siblings; the result is then null.
  while (current && current != root) {
    if (current->GetNextSibling()) {
      *chunk = current->GetNextSibling();
      return;
    }
    current = current->GetParent();
  }
  *chunk = nullptr;
}

// The new position is read before the delete, which destroys the links. It becomes null when the
// deleted chunk was a root.
void DeleteAndStepBack(CHUNK** chunk) {
  CHUNK* current = *chunk;
  if (!current) return;
  *chunk = current->GetPrevSibling() ? current->GetPrevSibling() : current->GetParent();
  delete current;
}

const u8* ChunkImageData(const void* image) { return static_cast<const u8*>(image) + DataOffsetOf(image); }

u32 ChunkImageDataSize(const void* image) {
  u32 sizeWord = LoadWord(image, 1);
  return (sizeWord & CHUNK::SizeMask) - DataOffsetOf(image);
}

u32 ChunkImageChildCount(const void* image) {
  u32 sizeWord = LoadWord(image, 1);
  return (sizeWord & CHUNK::ChildrenFlag) ? LoadWord(image, 3) : 0;
}

// Without an item list any data counts as one item, however many were merged into it.
u32 ChunkImageItemCount(const void* image) {
  u32 sizeWord = LoadWord(image, 1);
  if (sizeWord & CHUNK::ItemListFlag) return LoadWord(image, ItemListWord(sizeWord));
  return ChunkImageDataSize(image) ? 1 : 0;
}

const void* ChunkImageFirstChild(const void* image) {
  if (!(LoadWord(image, 1) & CHUNK::ChildrenFlag)) return nullptr;
  return StepImage(image, HeaderSizeOf(image));
}

// Searches direct children only and returns the first match, stepping from one to the next by the
// size each child stores.
const void* ChunkImageFindChild(const void* image, u32 tag) {
  const void* child = ChunkImageFirstChild(image);
  for (u32 i = 0, count = ChunkImageChildCount(image); i < count; ++i) {
    if (LoadWord(child, 0) == tag) return child;
    child = StepImage(child, LoadWord(child, 1) & CHUNK::SizeMask);
  }
  return nullptr;
}

// The new chunk becomes the parent's last child, or a root when parent is null. Item bytes are
// copied by AddData, so the tree does not depend on the image afterwards.
CHUNK* LoadChunk(const void* image, CHUNK* parent) {
  auto* chunk = new CHUNK(LoadWord(image, 0), parent, -1);
  const void* child = ChunkImageFirstChild(image);
  for (u32 i = 0, count = ChunkImageChildCount(image); i < count; ++i) {
    LoadChunk(child, chunk);
    child = StepImage(child, LoadWord(child, 1) & CHUNK::SizeMask);
  }
  u32 sizeWord = LoadWord(image, 1);
  const u8* data = ChunkImageData(image);
  if (sizeWord & CHUNK::ItemListFlag) {
    u32 listWord = ItemListWord(sizeWord);
    for (u32 i = 0, count = LoadWord(image, listWord); i < count; ++i) {
      u32 size = LoadWord(image, listWord + 1 + i);
      chunk->AddData(data, size);
      data += size;
    }
  } else if (u32 size = ChunkImageDataSize(image)) {
    chunk->AddData(data, size);
  }
  return chunk;
}

// The size is the number of bytes available, and the image may be shorter than that.
bool ChunkImageIsValid(const void* image, u32 size) { return image && CheckImage(image, size, 0); }
