#include "engine/geomsextend/zlnkboneanims.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zskeletondata.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

constexpr u32 TrackRecordBytes = ANIMTRACK_SIZE;
constexpr u32 TrackFlagsAt = 10;
constexpr u32 RotationFlags = ANIMTRACK_ROT16 | ANIMTRACK_ROT8 | ANIMTRACK_CONSTROT;

}  // namespace

ZLnkBoneAnims::ZLnkBoneAnims(const void* packedData, u32 size)
    : m_data(packedData && ChunkImageIsValid(packedData, size) ? packedData : nullptr) {}

bool ZLnkBoneAnims::OpenRecord(const ZAnimRecord* record) {
  // Open validates the image and makes the first animation of the name current: it must be the
  // record's own chunk, which holds the record and its track offsets.
  if (!m_data || !record || !memchr(record->name, 0, ZAnimRecord::NameSize)) return false;
  if (!m_file.Open(nullptr, record->name, 0, m_data)) return false;
  const void* anim = m_file.GetCurrentAnim();
  return ChunkImageData(anim) == reinterpret_cast<const u8*>(record) &&
         ChunkImageDataSize(anim) >= sizeof(ZAnimRecord);
}

u32 ZLnkBoneAnims::TrackSetFor(const ZAnimRecord* record, const ZSkeletonData& skeleton) {
  for (size_t i = 0; i < m_sets.size(); ++i)
    if (m_sets[i].record == record) return u32(i + 1);
  if (!OpenRecord(record)) {
    // A failed open leaves the file without its pools: the tracks made before sample from them.
    if (!m_sets.empty()) OpenRecord(m_sets.front().record);
    return 0;
  }
  const u8* offsets = reinterpret_cast<const u8*>(record) + sizeof(ZAnimRecord);
  const u32 room = (ChunkImageDataSize(m_file.GetCurrentAnim()) - u32(sizeof(ZAnimRecord))) / 4;
  const u32 count = std::min(u32(m_file.GetBoneCount()), room);
  TrackSet set = {record, u32(m_tracks.size()), 0};
  for (u32 i = 0; i < count; ++i) {
    const int bone = skeleton.BoneNamed(m_file.GetBoneName(s32(i)));
    if (bone < 0) continue;
    const u32 at = LoadLE32(offsets + 4 * i);
    const u8* track = m_file.GetDataAt(at);
    if (!track || !m_file.GetDataAt(at + TrackRecordBytes - 1) ||
        !(LoadLE16(track + TrackFlagsAt) & RotationFlags)) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Track %u of animation \"%s\" is damaged", i, record->name);
      continue;
    }
    m_tracks.push_back({track, bone, skeleton.BoneIdOf(bone)});
    ++set.count;
  }
  if (set.count == 0) return 0;
  m_sets.push_back(set);
  return u32(m_sets.size());
}

const ZLnkBoneAnims::Track* ZLnkBoneAnims::TrackAt(u32 track) const {
  return track >= 1 && track <= m_tracks.size() ? &m_tracks[track - 1] : nullptr;
}

const ZLnkBoneAnims::TrackSet* ZLnkBoneAnims::SetAt(u32 trackSet) const {
  return trackSet >= 1 && trackSet <= m_sets.size() ? &m_sets[trackSet - 1] : nullptr;
}

int ZLnkBoneAnims::GetTrackBone(u32 track) const {
  const Track* t = TrackAt(track);
  return t ? t->bone : -1;
}

int ZLnkBoneAnims::GetTrackCount(u32 trackSet) {
  const TrackSet* set = SetAt(trackSet);
  return set ? int(set->count) : 0;
}

u32 ZLnkBoneAnims::GetTrack(u32 trackSet, int index) {
  const TrackSet* set = SetAt(trackSet);
  return set && index >= 0 && u32(index) < set->count ? set->first + u32(index) + 1 : 0;
}

int ZLnkBoneAnims::GetTrackBoneId(u32 track) {
  const Track* t = TrackAt(track);
  return t ? t->boneId : 0;
}

void ZLnkBoneAnims::SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) {
  *rotation = ZQuat{0.0f, 0.0f, 0.0f, 1.0f};
  *position = {};
  const Track* t = TrackAt(track);
  if (t) m_file.GetBoneKey(t->record, true, position, rotation, time);
}
