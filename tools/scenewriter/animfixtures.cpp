/*
 * Builds animation data as little-endian bytes and nests it in chunk images. The builder's Add
 * methods append to growing pools and answer the offset, index or number by which later data
 * refers to them, so keys and tables go in first, then the track record, then the animation that
 * names the record. Build turns pools and animations into one chunk tree, serialises it and then
 * fills in the links between headers, whose places are known only in the finished image.
 * AnimDirectory wraps such images under their set names. WriteSkeleton stands apart: it puts a
 * skeleton's blocks into the primitives and stores their places in a skinned record.
 */
#include "tools/scenewriter/animfixtures.h"

#include <cstring>

#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tools/scenewriter/primbufferwriter.h"

// The first byte holds the width, then the entries follow without gaps, highest bit first, the
// last byte padded with zero bits. Width 3 with the single entry 5 (101) gives the bytes 3 and
// 0xA0. An entry must fit the width: bits above it are dropped.
std::vector<u8> PackBits(u32 width, const std::vector<u32>& entries) {
  std::vector<u8> table(1 + (width * entries.size() + 7) / 8, 0);
  table[0] = u8(width);
  u64 bit = 0;
  for (u32 value : entries) {
    for (u32 i = 0; i < width; ++i, ++bit) {
      if (value >> (width - 1 - i) & 1) table[1 + bit / 8] |= u8(0x80 >> (bit % 8));
    }
  }
  return table;
}

// Needs at least one key, in ascending frames. Keys at 0, 5 and 10 give frameToKey 0 for frames 1
// to 4, 1 for frames 5 to 9 and 2 for frame 10, and keyToFrame {5, 10}; frame 0 and key 0 are
// implied. At the default width of 8 the last frame can be at most 255.
KeyTables TablesForKeyFrames(const std::vector<u32>& keyFrames, u32 width) {
  std::vector<u32> frameToKey, keyToFrame(keyFrames.begin() + 1, keyFrames.end());
  u32 key = 0;
  for (u32 f = 1; f <= keyFrames.back(); ++f) {
    while (key + 1 < keyFrames.size() && keyFrames[key + 1] <= f) ++key;
    frameToKey.push_back(key);
  }
  return {PackBits(width, frameToKey), PackBits(width, keyToFrame)};
}

void AppendU32(std::vector<u8>& bytes, u32 value) {
  u8 word[4];
  StoreLE32(word, value);
  bytes.insert(bytes.end(), word, word + 4);
}

void AppendFloat(std::vector<u8>& bytes, float value) {
  u32 word;
  memcpy(&word, &value, 4);
  AppendU32(bytes, word);
}

void AppendVec3(std::vector<u8>& bytes, const ZVec3& v) {
  for (float f : {v.x, v.y, v.z}) AppendFloat(bytes, f);
}

// Twelve bytes of bone id and 16-bit fields, then six words, rotation before position: 36 bytes in
// all.
std::vector<u8> TrackRecord::Bytes() const {
  std::vector<u8> bytes(12, 0);
  StoreLE32(&bytes[0], boneId);
  StoreLE16(&bytes[4], constPos);
  StoreLE16(&bytes[6], constRot);
  StoreLE16(&bytes[8], lastFrame);
  StoreLE16(&bytes[10], flags);
  for (u32 word : {rotKeys, rotFrameToKey, rotKeyToFrame, posKeys, posFrameToKey, posKeyToFrame})
    AppendU32(bytes, word);
  return bytes;
}

namespace {

// The offset is taken before the pool grows, so it points at the first byte added.
u32 Append(std::vector<u8>& pool, const std::vector<u8>& bytes) {
  u32 offset = u32(pool.size());
  pool.insert(pool.end(), bytes.begin(), bytes.end());
  return offset;
}

// An empty pool gets no chunk at all.
void AddPool(CHUNK& root, u32 tag, const std::vector<u8>& pool) {
  if (!pool.empty()) (new CHUNK(tag, &root))->AddData(pool.data(), u32(pool.size()));
}

}  // namespace

// The size plus one takes the terminating zero along, so strings in the pool end where the next
// begins.
u32 AnimFileBuilder::AddString(const std::string& text) {
  return Append(m_strings, std::vector<u8>(text.c_str(), text.c_str() + text.size() + 1));
}

u32 AnimFileBuilder::AddBits(const std::vector<u8>& table) { return Append(m_bits, table); }

u32 AnimFileBuilder::AddPosKeys(const std::vector<ZVec3>& keys) {
  std::vector<u8> bytes;
  for (const ZVec3& v : keys) AppendVec3(bytes, v);
  return Append(m_posKeys, bytes);
}

// Eight bytes a key, each component low byte first. The pool is shared with the 8-bit keys, so the
// answer is a byte offset, not a key number.
u32 AnimFileBuilder::AddRotKeys16(const std::vector<std::array<s16, 4>>& keys) {
  std::vector<u8> bytes;
  for (const auto& key : keys) {
    for (s16 c : key) bytes.insert(bytes.end(), {u8(c), u8(u16(c) >> 8)});
  }
  return Append(m_rotKeys, bytes);
}

u32 AnimFileBuilder::AddRotKeys8(const std::vector<std::array<s8, 4>>& keys) {
  std::vector<u8> bytes;
  for (const auto& key : keys) {
    for (s8 c : key) bytes.push_back(u8(c));
  }
  return Append(m_rotKeys, bytes);
}

// Answers the vector's index, not a byte offset: the second vector makes the pool 24 bytes long
// and gets index 1.
u32 AnimFileBuilder::AddConstPos(const ZVec3& v) {
  AppendVec3(m_constPos, v);
  return u32(m_constPos.size() / 12 - 1);
}

u32 AnimFileBuilder::AddConstRot(const ZQuat& q) {
  for (float f : {q.x, q.y, q.z, q.w}) AppendFloat(m_constRot, f);
  return u32(m_constRot.size() / 16 - 1);
}

u32 AnimFileBuilder::AddData(const std::vector<u8>& bytes) { return Append(m_data, bytes); }

u32 AnimFileBuilder::AddFitData(const std::vector<u8>& bytes) { return Append(m_fitData, bytes); }

// Numbers count from 1, which leaves 0 free to mean no link in SetAnim.
u32 AnimFileBuilder::AddAnimation(const std::string& name, const std::vector<std::string>& boneNames) {
  Animation anim{name, {}, {}};
  for (const std::string& bone : boneNames) anim.boneOffsets.push_back(AddString(bone));
  m_animations.push_back(anim);
  return u32(m_animations.size());
}

// The track table is a count followed by the data-pool offsets of the track records, which must
// therefore be added beforehand. Bone names are gathered in the same loop, so name n belongs to
// track n.
u32 AnimFileBuilder::AddSetAnimation(const SetAnim& anim) {
  std::vector<std::string> boneNames;
  std::vector<u8> table;
  AppendU32(table, u32(anim.tracks.size()));
  for (const SetAnim::Track& track : anim.tracks) {
    boneNames.push_back(track.bone);
    AppendU32(table, track.record);
  }
  // Read before the animation is added, so it is one less than the number returned.
  const u32 place = u32(m_animations.size());
  const u32 number = AddAnimation(anim.name, boneNames);
  using H = ZAnimRecord;
  // The reference holds only while m_animations does not grow; AddData below touches another pool.
  std::vector<u8>& header = m_animations.back().record;
  header.assign(H::Size, 0);
  // A long name is cut to leave at least one zero of the cleared header as its terminator.
  memcpy(header.data(), anim.name.data(), std::min(anim.name.size(), size_t(H::IndexAt - 1)));
  auto put = [&header](u32 at, u32 value) { StoreLE32(&header[at], value); };
  put(H::IndexAt, place);
  // Stays -1 unless PatchLinks finds the linked header in the built image.
  put(H::LinkAt, u32(-1));
  put(H::StartOffsetAt, u32(anim.startOffset));
  put(H::FirstFrameAt, u32(anim.firstFrame));
  put(H::LastFrameAt, u32(anim.lastFrame));
  put(H::FramesPerSecondAt, u32(anim.framesPerSecond));
  for (u32 i = 0; i < 3; ++i) put(H::WordsAt + 4 * i, anim.words[i]);
  put(H::FlagsAt, anim.flags);
  put(H::TracksAt, AddData(table));
  m_animations.back().link = anim.link;
  return number;
}

void AnimFileBuilder::AddSetFit(u32 skeletonKey, const std::vector<u8>& records) {
  // Fit indices are byte offsets plus one; the records are read in place as floats.
  while (m_fitData.size() % 4) m_fitData.push_back(0);
  // Animation 0 stands for the set as a whole, as real numbers start at 1. With 5 bytes in the
  // pool, padding brings it to 8 and the index becomes 9.
  AddFitBones(0, skeletonKey, AddFitData(records) + 1);
}

void AnimFileBuilder::AddFitBones(u32 animation, u32 key, u32 fitIndex) {
  m_fitBones.insert(m_fitBones.end(), {animation, key, fitIndex});
}

// Positions and rotations share one pair of tables, so both lists need one entry per key frame.
// The bone id stays 0 for the caller to set before storing the record.
TrackRecord AnimFileBuilder::AddKeyedTrack(const std::vector<u32>& keyFrames,
                                           const std::vector<ZVec3>& positions,
                                           const std::vector<std::array<s16, 4>>& rotations) {
  KeyTables tables = TablesForKeyFrames(keyFrames);
  TrackRecord track;
  track.lastFrame = u16(keyFrames.back());
  track.flags = 0x1 | 0x4;
  track.posFrameToKey = track.rotFrameToKey = AddBits(tables.frameToKey);
  track.posKeyToFrame = track.rotKeyToFrame = AddBits(tables.keyToFrame);
  track.posKeys = AddPosKeys(positions);
  track.rotKeys = AddRotKeys16(rotations);
  return track;
}

std::vector<u8> AnimFileBuilder::Build() const {
  CHUNK root(0x4D494E41);
  AddPool(root, 4, m_data);
  AddPool(root, 5, m_strings);
  AddPool(root, 6, m_bits);
  AddPool(root, 7, m_rotKeys);
  AddPool(root, 8, m_posKeys);
  // Chunks are made in the order of m_animations; PatchLinks matches headers to animations by that
  // order.
  for (const Animation& anim : m_animations) {
    auto* chunk = new CHUNK(10, &root);
    if (anim.record.empty()) {
      chunk->AddString(anim.name.c_str());
    } else {
      chunk->AddData(anim.record.data(), u32(anim.record.size()));
    }
    if (anim.boneOffsets.empty()) continue;
    std::vector<u8> offsets;
    // The bone table is a child chunk whose id is the number of bones.
    for (u32 offset : anim.boneOffsets) AppendU32(offsets, offset);
    (new CHUNK(u32(anim.boneOffsets.size()), chunk))->AddData(offsets.data(), u32(offsets.size()));
  }
  AddPool(root, 11, m_constPos);
  AddPool(root, 13, m_constRot);
  std::vector<u8> fitBones;
  for (u32 word : m_fitBones) AppendU32(fitBones, word);
  AddPool(root, 14, fitBones);
  AddPool(root, 15, m_fitData);
  std::vector<u8> image = ChunkImage(root);
  PatchLinks(image);
  return image;
}

// Walks the root's children, stepping by the masked size word, and notes where each animation's
// data starts. If the second animation links to number 1, the first header's offset is written
// into the second header. A link beyond the last animation is left at -1.
void AnimFileBuilder::PatchLinks(std::vector<u8>& image) const {
  std::vector<u32> headerAt;  // each animation's data, from the image's start
  const void* child = ChunkImageFirstChild(image.data());
  for (u32 i = 0, count = ChunkImageChildCount(image.data()); i < count; ++i) {
    if (LoadLE32(child) == 10) headerAt.push_back(u32(ChunkImageData(child) - image.data()));
    child = static_cast<const u8*>(child) + (LoadLE32(static_cast<const u8*>(child) + 4) & CHUNK::SizeMask);
  }
  for (size_t n = 0; n < m_animations.size(); ++n) {
    const u32 link = m_animations[n].link;
    if (link && link <= headerAt.size())
      StoreLE32(&image[headerAt[n] + ZAnimRecord::LinkAt], headerAt[link - 1]);
  }
}

std::vector<u8> ChunkImage(CHUNK& chunk) {
  std::vector<u8> bytes(chunk.CalcSize(false));
  // Serialize moves the cursor, so it gets a copy of the pointer, not the vector's own.
  u8* cursor = bytes.data();
  chunk.Serialize(&cursor, false);
  return bytes;
}

std::vector<u8> AnimDirectory(const std::vector<AnimSetImage>& sets) {
  CHUNK root(0x444D4E41);  // "ANMD"
  for (const AnimSetImage& set : sets) {
    auto* chunk = new CHUNK(1, &root);
    chunk->AddString(set.name.c_str());
    LoadChunk(set.file.data(), chunk);
  }
  return ChunkImage(root);
}

// Two equal keys, at frame 0 and the last frame, hold the pose between them.
TrackRecord StillTrack(AnimFileBuilder& file, u32 boneId, u32 lastFrame, const ZVec3& position,
                       const std::array<s16, 4>& rotation) {
  TrackRecord track = file.AddKeyedTrack({0, lastFrame}, {position, position}, {rotation, rotation});
  track.boneId = boneId;
  return track;
}

std::vector<u8> ParamTrackChunk(s32 length, const ParamTrackKeys& first, const ParamTrackKeys& second) {
  CHUNK root(0x80004);
  std::vector<u8> header;
  AppendU32(header, 0xABC);
  AppendU32(header, u32(length));
  root.AddData(header.data(), u32(header.size()));
  for (auto [id, keys] : {std::pair{0x100001u, &first}, std::pair{0x100002u, &second}}) {
    if (keys->empty()) continue;
    auto* child = new CHUNK(id, &root);
    // Each key becomes a data item of its own, 8 bytes of time and value.
    for (auto [time, value] : *keys) {
      std::vector<u8> key;
      AppendU32(key, u32(time));
      AppendFloat(key, value);
      child->AddData(key.data(), 8);
    }
  }
  return ChunkImage(root);
}

void WriteSkeleton(PrimBufferWriter& prims, u32 record, const std::vector<SkeletonBone>& bones) {
  using B = ZSkeletonBlocks;
  constexpr u32 BoneIdCount = 78;
  std::vector<u8> records(bones.size() * ZSkeletonData::BoneRecordBytes, 0);
  std::vector<u8> header;
  AppendU32(header, u32(bones.size()));
  AppendU32(header, BoneIdCount);
  // Fills the map with NoBone, so ids the skeleton lacks read as absent.
  header.resize(B::MapAt + BoneIdCount, ZSkeletonData::NoBone);
  std::vector<ZMatPos> bind(bones.size()), pose(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonBone& bone = bones[i];
    u8* out = records.data() + i * ZSkeletonData::BoneRecordBytes;
    ZPrimRecord::Put<s32>(out, ZSkeletonData::ParentAt, bone.parent);
    memcpy(out + ZSkeletonData::NameAt, bone.name.data(),
           std::min(bone.name.size(), size_t(ZSkeletonData::NameSize - 1)));
    out[ZSkeletonData::BoneIdAt] = bone.boneId;
    out[ZSkeletonData::HitZoneAt] = bone.hitZone;
    memcpy(out + ZSkeletonData::FirstVectorAt, &bone.boxCentre, sizeof(ZVec3));
    memcpy(out + ZSkeletonData::SecondVectorAt, &bone.boxHalfSize, sizeof(ZVec3));
    // Maps the bone id to its place in the list; ids from 78 up stay out of the map. The place is
    // kept in one byte.
    if (bone.boneId < BoneIdCount) header[B::MapAt + bone.boneId] = u8(i);
    const ZVec3 parentAt = bone.parent >= 0 ? bones[size_t(bone.parent)].position : ZVec3{};
    bind[i].mat.SetIdentity();
    // The bind pose is relative to the parent, the default pose to the model: a joint at height
    // 140 under a parent at 100 gets 40 here and 140 below.
    bind[i].pos = bone.position - parentAt;
    pose[i].mat.SetIdentity();
    pose[i].pos = bone.position;
  }
  const u32 poseBytes = u32(bones.size() * sizeof(ZMatPos));
  prims.Set<u32>(record, ZPrimRecord::SkinDataAt(B::BoneRecords),
                 prims.Bytes(records.data(), u32(records.size())));
  prims.Set<u32>(record, ZPrimRecord::SkinDataAt(B::Header), prims.Bytes(header.data(), u32(header.size())));
  prims.Set<u32>(record, ZPrimRecord::SkinDataAt(B::BindBones), prims.Bytes(bind.data(), poseBytes));
  prims.Set<u32>(record, ZPrimRecord::SkinDataAt(B::DefaultPose), prims.Bytes(pose.data(), poseBytes));
}
