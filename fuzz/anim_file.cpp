// Animation files from outside: whatever the bytes hold, opening every animation they name, reading
// its bones, keys and pools must stay inside the image. Track records are taken from the data pool,
// where the skeleton code finds them. The bytes are also read as a packed directory of animation
// sets, and wrapped as the one set of a directory: a set that opens answers every lookup and key of
// its headers and tracks from inside its pools, and the check of a whole directory reads inside it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

void IgnoreFatal() {}

const u8* Step(const void* chunk) {
  return static_cast<const u8*>(chunk) + (LoadLE32(static_cast<const u8*>(chunk) + 4) & CHUNK::SizeMask);
}

void Sink(const void* p) {
  volatile const void* sink = p;
  (void)sink;
}

void ReadBones(ZAnimFile& anim) {
  for (s32 i = -1; i <= anim.GetBoneCount(); ++i) {
    const char* name = anim.GetBoneName(i);
    if (!name) continue;
    Sink(anim.FindBone(name));
    anim.IsBoneOf({name, i, i});
    Sink(anim.GetFitData({name, i, i}));
    anim.GetNameOffset(name);
  }
  Sink(anim.FindBone("*a*"));
}

void ReadTracks(ZAnimFile& anim, const void* file) {
  const void* pool = ChunkImageFindChild(file, 4);
  if (!pool) return;
  const u8* data = ChunkImageData(pool);
  u32 size = ChunkImageDataSize(pool);
  const float times[] = {-1.0f, 0.0f, 0.5f, 3.7f, 1000.0f, std::numeric_limits<float>::infinity(), NAN};
  for (u32 at = 0; at + ANIMTRACK_SIZE <= size && at < 64 * ANIMTRACK_SIZE; at += ANIMTRACK_SIZE) {
    for (float time : times) {
      for (bool loop : {false, true}) {
        ZVec3 position = {};
        ZQuat rotation = {};
        anim.GetBoneKey(data + at, loop, &position, &rotation, time);
      }
    }
    u32 word = LoadLE32(data + at);
    anim.GetTableEntry(word, LoadLE32(data + at + 4));
    anim.FindTableEntry(word, "a");
    anim.GetDataWord(word);
    Sink(anim.GetDataAt(word));
  }
}

// The key of the first fit-bones record, so that the fitted path is taken too.
u32 FitKey(const void* file) {
  const void* table = ChunkImageFindChild(file, 14);
  return table && ChunkImageDataSize(table) >= 8 ? LoadLE32(ChunkImageData(table) + 4) : 0;
}

// Every lookup of an open set, and every key of its tracks.
void ReadSet(const ZAnimFile& set) {
  const float times[] = {-1.0f, 0.0f, 0.5f, 7.25f, 1000.0f, std::numeric_limits<float>::infinity()};
  ZAnimFile* reader = set.ShareSet().release();
  for (u32 n = 0; n < set.GetAnimCount(); ++n) {
    const ZAnimRecord* header = set.GetAnim(n);
    Sink(set.FindAnim(header->Name()));
    Sink(ZAnimFile::FindSetOf(header));
    Sink(set.GetLinkedAnim(header));
    Sink(set.FindTrack(header, "*a*"));
    for (u32 t = 0, count = set.GetTrackCount(header); t < count && t < 64; ++t) {
      const u8* track = set.GetTrack(header, t);
      Sink(reinterpret_cast<const void*>(uintptr_t(ZAnimFile::GetTrackBoneId(track))));
      for (float time : times) {
        for (bool loop : {false, true}) {
          ZVec3 position = {};
          ZQuat rotation = {};
          reader->GetBoneKey(track, loop, &position, &rotation, time);
        }
      }
    }
  }
  delete reader;
}

// The directory's sets by name, each opened with the keys of its fit-bones records and without.
void ReadDirectory(const void* directory, u32 size) {
  const void* child = ChunkImageFirstChild(directory);
  for (u32 i = 0, count = ChunkImageChildCount(directory); i < count && i < 16; ++i, child = Step(child)) {
    const u32 length = ChunkImageDataSize(child);
    if (!length) continue;
    std::vector<char> name(ChunkImageData(child), ChunkImageData(child) + length);
    name.push_back(0);
    const void* file = ChunkImageChildCount(child) ? ChunkImageFirstChild(child) : nullptr;
    for (u32 key : {0u, file ? FitKey(file) : 0u}) {
      ZAnimFile set;
      const u8* fit = nullptr;
      if (set.OpenSet(&fit, name.data(), key, 4, directory, size)) ReadSet(set);
    }
  }
}

// The image as the one set "Fuzz.anm" of a directory.
std::vector<u8> AsDirectory(const void* file) {
  CHUNK root(0x444D4E41);
  auto* set = new CHUNK(1, &root);
  set->AddString("Fuzz.anm");
  LoadChunk(file, set);
  std::vector<u8> bytes(root.CalcSize(false));
  u8* cursor = bytes.data();
  root.Serialize(&cursor, false);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FatalErrorHook = IgnoreFatal;
  std::vector<u8> image(data, data + size);
  if (size > std::numeric_limits<u32>::max() || !ChunkImageIsValid(image.data(), u32(image.size()))) return 0;
  const void* file = image.data();
  const void* child = ChunkImageFirstChild(file);
  for (u32 i = 0, count = ChunkImageChildCount(file); i < count; ++i, child = Step(child)) {
    if (LoadLE32(child) != 10 || !ChunkImageDataSize(child)) continue;
    std::vector<char> name(ChunkImageData(child), ChunkImageData(child) + ChunkImageDataSize(child));
    name.push_back(0);
    ZAnimFile anim;
    const u8* fit = nullptr;
    if (!anim.Open(&fit, name.data(), FitKey(file), file)) continue;
    Sink(fit);
    ReadBones(anim);
    ReadTracks(anim, file);
  }
  ZAnimFile none;
  none.Open(nullptr, "missing", 0, file);
  ReadDirectory(file, u32(image.size()));
  std::vector<u8> wrapped = AsDirectory(file);
  ReadDirectory(wrapped.data(), u32(wrapped.size()));
  // The scene load's check of a whole directory.
  std::string failure;
  ZAnimFile::IsWholeDirectory(file, u32(image.size()), &failure);
  ZAnimFile::IsWholeDirectory(wrapped.data(), u32(wrapped.size()), &failure);
  return 0;
}
