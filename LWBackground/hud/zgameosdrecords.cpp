// The HUD's squad status list and floating notices.
#include "LWBackground/zgameosdrecords.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zonscreendisplay.h"

void OSDStatusList::Add(u32 character, s32 icon, float time) {
  // The sign carries the flag, so it has to be read before fabs removes it. Zero counts as timed.
  const bool timed = time >= 0.0f;
  time = std::fabs(time);
  for (int i = 0; i < m_count; ++i) {
    Entry& entry = m_entries[size_t(i)];
    if (entry.character != character) continue;
    // Giving the same icon again only renews its time and leaves a covered icon remembered.
    if (entry.icon != icon) {
      // The talk icon covers what was shown; anything else replaces it for good.
      entry.previousIcon = icon == TalkIcon ? entry.icon : 0;
      entry.previousTime = icon == TalkIcon ? entry.time : 0.0f;
      entry.icon = icon;
    }
    entry.time = time;
    entry.timed = timed;
    return;
  }
  if (m_count >= Capacity) return;
  m_entries[size_t(m_count++)] = Entry{character, icon, time, 0, 0.0f, timed};
}

void OSDStatusList::Remove(u32 character) {
  for (int i = 0; i < m_count; ++i)
    if (m_entries[size_t(i)].character == character) return RemoveAt(i);
}

void OSDStatusList::Advance(float frameTime) {
  // All times are counted down first, so an entry moved by a removal below is not charged twice or
  // missed.
  for (int i = 0; i < m_count; ++i)
    if (m_entries[size_t(i)].timed) m_entries[size_t(i)].time -= frameTime;
  for (int i = 0; i < m_count;) {
    Entry& entry = m_entries[size_t(i)];
    // A time of exactly 0 still holds; the entry expires once it falls below.
    if (entry.time >= 0.0f || entry.icon == WoundedIcon) {
      ++i;
    } else if (entry.previousIcon != 0) {
      entry.icon = entry.previousIcon;
      entry.time = entry.previousTime;
      entry.previousIcon = 0;
      entry.previousTime = 0.0f;
      ++i;
    } else {
      RemoveAt(i);  // the last entry moved here is looked at next
    }
  }
}

// The pointer is good until the list next changes, since a removal may move another entry into
// that place.
const OSDStatusList::Entry* OSDStatusList::Find(u32 character) const {
  for (int i = 0; i < m_count; ++i)
    if (m_entries[size_t(i)].character == character) return &m_entries[size_t(i)];
  return nullptr;
}

void OSDStatusList::RemoveAt(int index) {
  // For the last entry this is a copy onto itself, and the next line clears it. The order of
  // entries is not kept.
  m_entries[size_t(index)] = m_entries[size_t(--m_count)];
  m_entries[size_t(m_count)] = Entry{};
}

s32 OSDFloatingNotice::IconKind() const {
  switch (kind) {
    case 0:
    case 4:
    case 9:
      return 12;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 10:
      return 7;
    default:
      return -1;
  }
}

u32 OSDFloatingNotice::Colour() const {
  // One second left of four gives 63.75, cut to 63, so the colour is 0x3FFFFFFF. A duration of 0
  // gives alpha 0 and avoids the division.
  const float alpha = duration > 0.0f ? std::clamp(timeLeft / duration * 255.0f, 0.0f, 255.0f) : 0.0f;
  return (u32(alpha) << 24) | 0x00FFFFFFu;
}

bool OSDTimedElement::Update(ZOnScreenDisplay* display, float frameTime) {
  // The time is tested before it is reduced, so an element that falls below zero in this frame
  // still answers true and takes its pair down at the next update.
  if (timeLeft < 0.0f) {
    if (handle && display) display->RemoveOrderMarker(handle, kind);
    handle = 0;
    return false;
  }
  if (restart) {
    if (handle && display) display->RemoveOrderMarker(handle, kind);
    handle = 0;
    restart = 0;
  }
  if (!handle && display) handle = display->PlaceOrderMarker(position, direction, kind);
  timeLeft -= frameTime;
  return true;
}

void OSDTimedElement::Set(const ZVec3& where, const ZVec3& normal) {
  position = where;
  direction = normal;
  // The time is left alone: an element that has run out also needs Restart to show at the new
  // place.
  restart = 1;
}

OSDActorRecord::OSDActorRecord(u32 characterRef) : character(characterRef) {
  drawTarget.character = characterRef;
  elements[Defend].kind = OSDTimedElement::DefendKind;
  elements[ScoutA].kind = OSDTimedElement::ScoutKind;
  elements[ScoutB].kind = OSDTimedElement::ScoutKind;
}

bool OSDActorRecord::Update(ZOnScreenDisplay* display, float frameTime) {
  bool running = false;
  // Update stands before the "||" so that it is called for all three elements; the other way
  // round, one running element would keep the later ones from being updated.
  for (OSDTimedElement& element : elements) running = element.Update(display, frameTime) || running;
  return running;
}
