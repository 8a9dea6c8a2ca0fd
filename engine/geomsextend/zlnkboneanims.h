// A linked object's animation state as pose composition samples it: the tracks of its animation
// sets by 32-bit handles (0: none), and track sets, one per animation header, for the modify frames
// its users queue. A track's handle stays the same for the object's life; the sets' files are kept
// as shared copies, so a track can be sampled after the object let its set go.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/geomsextend/zboneanimset.h"
#include "engine/zstdlib/zanimfile.h"

class ZLnkBoneAnims : public ZBoneAnimSet {
 public:
  // The handle of a track of the set (made on first use); 0 for null.
  u32 TrackFor(const u8* track, const ZAnimFile& set);
  // The track set of the header: every track of its table, in order; the same on every call. 0 for
  // a header that is not the set's.
  u32 TrackSetFor(const ZAnimRecord* header, const ZAnimFile& set);
  // The key of a track at a frame; with loop the frame wraps at the track's length. Identity and
  // origin for a handle that names none.
  void SampleKey(u32 track, bool loop, float frame, ZQuat* rotation, ZVec3* position);

  int GetTrackCount(u32 trackSet) override;
  u32 GetTrack(u32 trackSet, int index) override;
  int GetTrackBoneId(u32 track) override;
  // The key at the time in frames, wrapping only past the track's length (so that a job that ended
  // shows its last frame).
  void SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) override;

 private:
  struct Track {
    const u8* record;
    ZAnimFile* file;
    int boneId;
  };
  ZAnimFile* FileFor(const ZAnimFile& set);
  const Track* TrackAt(u32 track) const;
  const std::vector<u32>* SetAt(u32 trackSet) const;

  std::unordered_map<const void*, std::unique_ptr<ZAnimFile>> m_files;  // by file image
  std::vector<Track> m_tracks;
  std::unordered_map<const u8*, u32> m_trackHandles;
  std::vector<std::vector<u32>> m_sets;
  std::unordered_map<const ZAnimRecord*, u32> m_setHandles;
};
