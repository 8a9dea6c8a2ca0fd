// The animations of a linked object's sets as pose composition samples them. An animation started on
// the object becomes a track set: one track per bone of the animation that the object's skeleton has
// (bones matched by name), each naming the track record in the scene's packed animation data and
// the skeleton bone id it drives. Handles count from 1 in the order the sets and tracks were made.
#pragma once

#include <vector>

#include "engine/geomsextend/zboneanimset.h"
#include "engine/zstdlib/zanimfile.h"

struct ZAnimRecord;
struct ZSkeletonData;

class ZLnkBoneAnims : public ZBoneAnimSet {
 public:
  // Over the scene's packed animation data (an animation file image of the size); null or a broken
  // image gives no track sets.
  ZLnkBoneAnims(const void* packedData, u32 size);

  // The track set of the record's animation for the skeleton; the same set on every call for the
  // record. 0 when the data does not hold the record, or none of its tracks fits the skeleton. Tracks
  // whose record lies outside the data pool or has no rotation data are logged and left out.
  u32 TrackSetFor(const ZAnimRecord* record, const ZSkeletonData& skeleton);
  // The bone index a track drives; -1 for a handle that names none.
  int GetTrackBone(u32 track) const;

  int GetTrackCount(u32 trackSet) override;
  u32 GetTrack(u32 trackSet, int index) override;
  int GetTrackBoneId(u32 track) override;
  // The key at the time in frames, looping over the track's length; the identity and the origin for
  // a handle that names no track.
  void SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) override;

 private:
  struct Track {
    const u8* record;
    int bone;
    int boneId;
  };
  struct TrackSet {
    const ZAnimRecord* record;
    u32 first;
    u32 count;
  };
  // Makes the record's animation the file's current one; false when the data does not hold it.
  bool OpenRecord(const ZAnimRecord* record);
  const Track* TrackAt(u32 track) const;
  const TrackSet* SetAt(u32 trackSet) const;

  const void* m_data;
  ZAnimFile m_file;
  std::vector<Track> m_tracks;
  std::vector<TrackSet> m_sets;
};
