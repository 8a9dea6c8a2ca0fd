#include "engine/enginedata/zenginedatabase.h"

// A handle is its slot's index + 1; freed slots are taken again.
u32 ZEngineDataBase::RegisterSoundSource(ZSoundObject* record) {
  if (!record) return 0;
  for (size_t i = 0; i < m_soundSources.size(); ++i) {
    if (!m_soundSources[i]) {
      m_soundSources[i] = record;
      return u32(i + 1);
    }
  }
  m_soundSources.push_back(record);
  return u32(m_soundSources.size());
}

ZSoundObject* ZEngineDataBase::GetSoundSource(u32 handle) const {
  return handle >= 1 && handle <= m_soundSources.size() ? m_soundSources[handle - 1] : nullptr;
}

void ZEngineDataBase::UnregisterSoundSource(u32 handle) {
  if (handle >= 1 && handle <= m_soundSources.size()) m_soundSources[handle - 1] = nullptr;
}
