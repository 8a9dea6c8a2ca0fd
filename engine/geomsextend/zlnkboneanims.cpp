/*
 * Turns raw track and header pointers into small stable handles and samples keys through them. A
 * handle is the 1-based position in a vector that only grows, so 0 can mean none and a handle once
 * given keeps its meaning. The two maps give a repeated pointer the handle it got first. Each
 * track entry points at a file copy owned by m_files, so sampling never goes back to the set the
 * caller passed in.
 */
#include "engine/geomsextend/zlnkboneanims.h"

ZAnimFile* ZLnkBoneAnims::FileFor(const ZAnimFile& set) {
  // Indexing makes an empty entry for a new file image, filled on the next line; later sets over
  // the same image share that one copy.
  std::unique_ptr<ZAnimFile>& file = m_files[set.GetFileImage()];
  if (!file) file = set.ShareSet();
  return file.get();
}

u32 ZLnkBoneAnims::TrackFor(const u8* track, const ZAnimFile& set) {
  if (!track) return 0;
  if (auto found = m_trackHandles.find(track); found != m_trackHandles.end()) return found->second;
  // The entry is pushed before the size is read, so the first track gets handle 1 and TrackAt
  // finds it at index 0.
  m_tracks.push_back({track, FileFor(set), ZAnimFile::GetTrackBoneId(track)});
  const u32 handle = u32(m_tracks.size());
  m_trackHandles.emplace(track, handle);
  return handle;
}

u32 ZLnkBoneAnims::TrackSetFor(const ZAnimRecord* header, const ZAnimFile& set) {
  if (!set.OwnsHeader(header)) return 0;
  if (auto found = m_setHandles.find(header); found != m_setHandles.end()) return found->second;
  std::vector<u32> tracks;
  for (u32 i = 0, count = set.GetTrackCount(header); i < count; ++i)
    tracks.push_back(TrackFor(set.GetTrack(header, i), set));
  m_sets.push_back(std::move(tracks));
  const u32 handle = u32(m_sets.size());
  m_setHandles.emplace(header, handle);
  return handle;
}

const ZLnkBoneAnims::Track* ZLnkBoneAnims::TrackAt(u32 track) const {
  return track >= 1 && track <= m_tracks.size() ? &m_tracks[track - 1] : nullptr;
}

const std::vector<u32>* ZLnkBoneAnims::SetAt(u32 trackSet) const {
  return trackSet >= 1 && trackSet <= m_sets.size() ? &m_sets[trackSet - 1] : nullptr;
}

int ZLnkBoneAnims::GetTrackCount(u32 trackSet) {
  const std::vector<u32>* set = SetAt(trackSet);
  return set ? int(set->size()) : 0;
}

u32 ZLnkBoneAnims::GetTrack(u32 trackSet, int index) {
  const std::vector<u32>* set = SetAt(trackSet);
  return set && index >= 0 && size_t(index) < set->size() ? (*set)[size_t(index)] : 0;
}

int ZLnkBoneAnims::GetTrackBoneId(u32 track) {
  const Track* t = TrackAt(track);
  return t ? t->boneId : 0;
}

void ZLnkBoneAnims::SampleKey(u32 track, bool loop, float frame, ZQuat* rotation, ZVec3* position) {
  rotation->Set(0.0f, 0.0f, 0.0f, 1.0f);
  *position = {};
  const Track* t = TrackAt(track);
  // The shared copy reads a set whose keys were checked when it opened.
  if (t) t->file->GetBoneKey(t->record, loop, position, rotation, frame);
}

void ZLnkBoneAnims::SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) {
  const Track* t = TrackAt(track);
  // With a track length of 30, time 30 is sampled without wrapping and 30.5 wraps.
  SampleKey(track, t && time > float(ZAnimFile::GetTrackLength(t->record)), time, rotation, position);
}
