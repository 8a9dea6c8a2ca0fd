// Numbered data chunks: a tree of tagged chunks, each holding numbered data items and child chunks,
// that serialises itself into one contiguous chunk image and can be rebuilt from one. Images are
// also read in place.
//
// Image of one chunk (little-endian 32-bit words, every chunk a multiple of 4 bytes long):
//   tag; size word (bits 0-29 the whole chunk's size, bit 31 children, bit 30 several items);
//   with either flag the data offset; with bit 31 the child count; with bit 30 the item count and
//   one size per item; then the children's images, the data items, zero bytes up to 4.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CHUNK;

// One data item: the chunk's own copy of the bytes.
struct CHUNKDATA {
  CHUNK* owner;
  CHUNKDATA* prev;
  CHUNKDATA* next;
  u8* data;
  u32 size;
};

class CHUNK {
 public:
  static constexpr u32 SizeMask = 0x3FFFFFFF;
  static constexpr u32 ChildrenFlag = 0x80000000;
  static constexpr u32 ItemListFlag = 0x40000000;

  // Position -1 appends to the parent's children; otherwise the chunk goes before the child at
  // that position.
  explicit CHUNK(u32 tag, CHUNK* parent = nullptr, int position = -1);
  // Deep copy (children and items) appended to the new parent.
  CHUNK(const CHUNK& source, CHUNK* parent);
  CHUNK(const CHUNK&) = delete;
  CHUNK& operator=(const CHUNK&) = delete;

  virtual int CopyFrom(const CHUNK* other);
  virtual int CopyDataTo(CHUNK* other) const;
  virtual CHUNK* CreateChild(u32 tag);
  // Writes the image and advances the pointer; CalcSize must have run.
  virtual void Write(u8** cursor);
  virtual u32 CalcSize(bool merge);
  virtual ~CHUNK();
  virtual CHUNK* AddChild(u32 tag);
  virtual CHUNKDATA* AddData(const void* data, u32 size);
  virtual CHUNKDATA* AddString(const char* text);
  virtual CHUNKDATA* CopyData(CHUNK* other, int first);
  virtual int CountChildren() const;
  virtual int CountData() const;
  virtual CHUNK* FindChild(u32 tag) const;
  virtual int IndexOfChild(const CHUNK* child) const;
  virtual CHUNK* GetChild(int index) const;
  virtual void* GetData(int index);
  virtual u32 GetDataSize(int index);
  virtual u32 GetSize();
  virtual s32 GetDataInt(int index);
  virtual float GetDataFloat(int index);
  virtual double GetDataDouble(int index);
  virtual void* GetDataAt(int index);
  virtual char GetDataChar(int index);
  virtual CHUNKDATA* InsertData(int index, const void* data, u32 size);
  virtual void PrintStatus(int indent);
  // Index -1 frees every item.
  virtual void RemoveData(int index);
  virtual void ReplaceData(int index, const void* data, u32 size);
  virtual void Serialize(u8** cursor, bool merge);
  // A null parent leaves the chunk free-standing.
  virtual void SetParent(CHUNK* parent, int position);

  u32 GetTag() const { return m_tag; }
  CHUNK* GetParent() const { return m_parent; }
  CHUNK* GetFirstChild() const { return m_firstChild; }
  CHUNK* GetNextSibling() const { return m_next; }
  CHUNK* GetPrevSibling() const { return m_prev; }

 private:
  CHUNKDATA* NewItem(const void* data, u32 size);
  CHUNKDATA* ItemAt(int index, const char* operation);
  void DiscardIndex();
  void Unlink();
  void LinkInto(CHUNK* parent, int position);
  template <class T>
  T FirstValue(int index);

  u32 m_sizeWord = 0;
  u32 m_headerSize = 0;
  u32* m_header = nullptr;
  int m_indexCount = 0;
  CHUNKDATA** m_index = nullptr;
  CHUNKDATA* m_firstData = nullptr;
  CHUNKDATA* m_lastData = nullptr;
  u32 m_tag;
  CHUNK* m_firstChild = nullptr;
  CHUNK* m_lastChild = nullptr;
  CHUNK* m_parent = nullptr;
  CHUNK* m_next = nullptr;
  CHUNK* m_prev = nullptr;
};

// Depth-first walk below the root: the first child, else the next sibling, else the next sibling
// of the nearest ancestor that has one; null at the end.
void NextChunk(CHUNK** chunk, CHUNK* root);
// Moves the pointer to the chunk's previous sibling, else its parent, and deletes the chunk.
void DeleteAndStepBack(CHUNK** chunk);

// Chunk images read in place. They trust the image; check images from outside with
// ChunkImageIsValid first.
const u8* ChunkImageData(const void* image);
u32 ChunkImageDataSize(const void* image);
u32 ChunkImageChildCount(const void* image);
// The number of data items: the listed count with several items, else 1 when the chunk has data.
u32 ChunkImageItemCount(const void* image);
const void* ChunkImageFirstChild(const void* image);
const void* ChunkImageFindChild(const void* image, u32 tag);
// Rebuilds a tree from an image, attached as the parent's last child.
CHUNK* LoadChunk(const void* image, CHUNK* parent);

// True when the image and every chunk in it lie within size bytes, their headers, children and
// items within their own sizes, and the tree is at most MaxChunkDepth deep.
constexpr int MaxChunkDepth = 256;
bool ChunkImageIsValid(const void* image, u32 size);
