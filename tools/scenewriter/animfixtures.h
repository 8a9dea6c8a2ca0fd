// Builders of animation data (for the sample scene and the tests): bit-packed key tables, track records,
// whole animation files as chunk images, the animation sets characters play (headers, track tables
// and fit tables) and the packed directory of sets a scene's animation part holds.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/zmath.h"

// A bit-packed table of the given width holding entries 1, 2, ... (entry 0 is not stored).
std::vector<u8> PackBits(u32 width, const std::vector<u32>& entries);

// Frame->key and key->frame tables for keys standing at the given frames (the first at frame 0),
// last frame = the last key's frame.
struct KeyTables {
  std::vector<u8> frameToKey;
  std::vector<u8> keyToFrame;
};
KeyTables TablesForKeyFrames(const std::vector<u32>& keyFrames, u32 width = 8);

void AppendFloat(std::vector<u8>& bytes, float value);
void AppendVec3(std::vector<u8>& bytes, const ZVec3& v);
void AppendU32(std::vector<u8>& bytes, u32 value);

// The 36-byte track record; a set's tracks name their bone id in the first word.
struct TrackRecord {
  u32 boneId = 0;
  u16 constPos = 0;
  u16 constRot = 0;
  u16 lastFrame = 0;
  u16 flags = 0;
  u32 rotKeys = 0, rotFrameToKey = 0, rotKeyToFrame = 0;
  u32 posKeys = 0, posFrameToKey = 0, posKeyToFrame = 0;

  std::vector<u8> Bytes() const;
};

// An animation file under construction: pools grow as data is added; Build writes the image.
class AnimFileBuilder {
 public:
  u32 AddString(const std::string& text);
  u32 AddBits(const std::vector<u8>& table);
  u32 AddPosKeys(const std::vector<ZVec3>& keys);
  u32 AddRotKeys16(const std::vector<std::array<s16, 4>>& keys);
  u32 AddRotKeys8(const std::vector<std::array<s8, 4>>& keys);
  u32 AddConstPos(const ZVec3& v);
  u32 AddConstRot(const ZQuat& q);
  u32 AddData(const std::vector<u8>& bytes);
  u32 AddFitData(const std::vector<u8>& bytes);
  // Animation number (from 1) of the new animation.
  u32 AddAnimation(const std::string& name, const std::vector<std::string>& boneNames);
  // An animation of a set: its chunk's data is its header (ZAnimRecord), its bone table the names of
  // its tracks' bones in track order.
  struct SetAnim {
    std::string name;
    s32 firstFrame = 0;
    s32 lastFrame = 0;
    s32 framesPerSecond = 25;
    u32 flags = 0;
    s32 startOffset = 0;  // frames; used with flag 0x80000000
    u32 words[3] = {};
    u32 link = 0;  // the number (from 1) of the animation it links to; 0 for none
    struct Track {
      std::string bone;
      u32 record;  // data-pool offset of its track record
    };
    std::vector<Track> tracks;
  };
  // Returns the animation's number (from 1); its place in the header counts from 0.
  u32 AddSetAnimation(const SetAnim& anim);
  // A track record in the data pool; returns its offset.
  u32 AddTrack(const TrackRecord& track) { return AddData(track.Bytes()); }
  // A set's fit table for the skeleton key: the records (28 bytes a bone) go into the fit data.
  void AddSetFit(u32 skeletonKey, const std::vector<u8>& records);
  void AddFitBones(u32 animation, u32 key, u32 fitIndex);
  // Keys and tables of a position-keyed and 16-bit rotation track in one go; returns the record.
  TrackRecord AddKeyedTrack(const std::vector<u32>& keyFrames, const std::vector<ZVec3>& positions,
                            const std::vector<std::array<s16, 4>>& rotations);

  std::vector<u8> Build() const;

 private:
  struct Animation {
    std::string name;
    std::vector<u32> boneOffsets;
    std::vector<u8> record;  // the chunk's data when not only the name
    u32 link = 0;            // a header's linked animation (number from 1), patched into the image
  };
  // The set headers' link offsets: from the file image's start to the linked header.
  void PatchLinks(std::vector<u8>& image) const;
  std::vector<u8> m_data, m_strings, m_bits, m_rotKeys, m_posKeys, m_constPos, m_constRot, m_fitData;
  std::vector<u32> m_fitBones;
  std::vector<Animation> m_animations;
};

// A chunk image from a tree built with CHUNK.
class CHUNK;
std::vector<u8> ChunkImage(CHUNK& chunk);

// A packed animation directory: one child per set, its data the set's name, its child the set's
// animation file image.
struct AnimSetImage {
  std::string name;
  std::vector<u8> file;
};
std::vector<u8> AnimDirectory(const std::vector<AnimSetImage>& sets);

// A track that holds one pose: the position and the rotation (16-bit components) from frame 0 to the
// last frame, for a set whose bones stand still.
TrackRecord StillTrack(AnimFileBuilder& file, u32 boneId, u32 lastFrame, const ZVec3& position,
                       const std::array<s16, 4>& rotation = {0, 0, 0, 32512});

// Keys of a parameter track: (time, value) pairs in ascending time.
using ParamTrackKeys = std::vector<std::pair<s32, float>>;
// A parameter track chunk (0x80004): two header words (the second the length), then one child per
// track that has keys (0x100001, 0x100002) holding a data item per key.
std::vector<u8> ParamTrackChunk(s32 length, const ParamTrackKeys& first, const ParamTrackKeys& second = {});

// A skeleton as a skinned primitive record keeps it (ZSkeletonBlocks): bones in order, each with its
// name, skeleton bone id, parent index (-1 for the root), joint position in model space, box and hit
// zone; the bind pose and the default pose have no rotation.
struct SkeletonBone {
  std::string name;
  u8 boneId;
  s32 parent;
  ZVec3 position;
  ZVec3 boxCentre = {};  // the bone's box in its frame
  ZVec3 boxHalfSize = {};
  u8 hitZone = 0;
};
class PrimBufferWriter;
// Writes the skeleton's blocks and sets the skinned record's block offsets.
void WriteSkeleton(PrimBufferWriter& prims, u32 record, const std::vector<SkeletonBone>& bones);
