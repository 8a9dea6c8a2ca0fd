/*
 * Drives the on-screen texts and graphics of a broadcast by messages. OnInit takes the message
 * ids, gives each of two layer cameras its own set to draw and clears the fades; OnStart then
 * sizes and places the objects for the window. Messages change texts and fade targets, and
 * OnFrameUpdate moves the name group and the line group toward those targets. Texts are looked up
 * under m_section, which SetMovieCut changes, so the movie cut must be set before the texts that
 * belong to it.
 */
#include "LWBackground/tvosdcamcontrol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/tvarea.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"

// The level data names the class by its owner and short name.
using ZGEOM_TVOSDCamControl = TVOSDCamControl;
ZROUT_CLASSINFO(ZGEOM_TVOSDCamControl, "TVOSDCamControl", "ZGEOM", 0, 0x817);

namespace {

// Indexed by the movie cut id, so the order matters: id 1 is MC01B and id 2 is MC02.
const char* const MovieCutSections[TVOSDCamControl::MovieCuts] = {
    "MovieCuts/MC01A/", "MovieCuts/MC01B/", "MovieCuts/MC02/", "MovieCuts/MC03/",
    "MovieCuts/MC04/",  "MovieCuts/MC05/",  "MovieCuts/MC06/", "MovieCuts/MC07/"};

// The objects of a group share one fade. OnFrameUpdate passes this group's size as a plain 3,
// which must change with the list.
constexpr TVOSDCamControl::Object NameGroup[] = {TVOSDCamControl::Badge, TVOSDCamControl::Reporter,
                                                 TVOSDCamControl::Description};
constexpr TVOSDCamControl::Object LineGroup[] = {TVOSDCamControl::TextLine0, TVOSDCamControl::TextLine1,
                                                 TVOSDCamControl::TextLine2};

// The message's integer: the data word as a signed value.
s32 ValueOf(uword data) { return s32(std::intptr_t(data)); }

}  // namespace

void TVOSDCamControl::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // The Object value is the index into m_refs, so the data must list the references in the order
  // of that enumeration.
  for (u32& ref : m_refs) ref = u32(reader->GetInt());
}

void TVOSDCamControl::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  // Only the references are taken over; message ids and fades are set by OnInit.
  if (auto* source = dynamic_cast<TVOSDCamControl*>(other))
    std::copy(std::begin(source->m_refs), std::end(source->m_refs), std::begin(m_refs));
}

const char* TVOSDCamControl::SectionOf(s32 id) {
  return id >= 0 && id < MovieCuts ? MovieCutSections[id] : nullptr;
}

// Resolved at each use, so an object that has gone is noticed; callers check for null.
ZGEOM* TVOSDCamControl::ObjectGeom(Object object) const { return ZGEOM::GeomOf(m_refs[object]); }

void TVOSDCamControl::SetupLayerCamera(Object cameraObject, Object setObject) {
  auto* camera = dynamic_cast<ZCAMERA*>(ObjectGeom(cameraObject));
  if (!camera) return;
  // The reference is passed on as it is; only the flag change below needs the set to resolve to a
  // group.
  camera->SetDrawRoomRef(m_refs[setObject]);
  if (auto* set = dynamic_cast<ZGROUP*>(ObjectGeom(setObject))) set->ModifyGroupFlags(LayerSetFlag, 0);
  camera->SetCameraFlags(LayerCameraFlags, ~0u);
  camera->SetLetterboxMode(0);
  camera->EnableRendering();
}

void TVOSDCamControl::OnInit() {
  m_activate = LevelObjects::Message("Activate");
  m_switchDescription = LevelObjects::Message("SwitchDescription");
  m_switchText = LevelObjects::Message("SwitchText");
  m_setMovieCut = LevelObjects::Message("SetMovieCutID");
  SetupLayerCamera(Camera1, Set1);
  SetupLayerCamera(Camera2, Set2);
  // With current and target equal, StepGroup leaves the objects alone until a message sets a
  // target.
  m_names = {};
  m_lines = {};
}

// Looks the key up in the section current at the time of the call; a later change of section does
// not redo the text. Objects that hold no text are passed over.
void TVOSDCamControl::SetText(Object object, const char* key) {
  if (auto* text = dynamic_cast<ZCHAROBJ*>(ObjectGeom(object))) text->SetTextFromResource(m_section, key);
}

// Size applies only to window objects, position to any geom. A false hidden leaves the visibility
// as it was rather than showing the object.
void TVOSDCamControl::Layout(Object object, float x, float y, float sx, float sy, const char* key,
                             bool hidden) {
  ZGEOM* geom = ObjectGeom(object);
  if (!geom) return;
  if (ZWINOBJ* winobj = AsWindowObject(geom)) winobj->SetSize(sx, sy);
  geom->SetPos({x, y, 0.0f});
  if (key) SetText(object, key);
  if (hidden) geom->SetHidden(true);
}

void TVOSDCamControl::OnStart() {
  ZRenderDraw* window = FirstRenderWindow();
  const float width = window ? float(window->GetWidth()) : 640.0f;
  const float height = window ? float(window->GetHeight()) : 480.0f;
  // The design grid is squeezed into the TV area horizontally.
  const float squeeze = TVArea::Current().scale;
  // A 1280 by 960 window with a margin of 0.125 gives sx = 2 * 0.75 = 1.5 and sy = 2. The area is
  // then w = 960 wide, and the text lines sit at x = 320 * 1.5 = 480, its middle.
  const float sx = width / 640.0f * squeeze, sy = height / 480.0f;
  const float w = width * squeeze;
  // Objects at the right are placed from w, not from the window width, so that they follow the TV
  // area.
  Layout(Badge, w, 34.0f * sy, sx, sy, nullptr, true);
  Layout(Banner, 38.0f * sx, 19.0f * sy, sx, sy, nullptr, false);
  Layout(Frame, 0.0f, height + 2.0f * sy, sx, sy, nullptr, false);
  Layout(Ticker, w, height - 30.0f * sy, sx, sy, nullptr, true);
  Layout(Description, w - 67.0f * sx, 62.0f * sy, sx, sy, "Description", true);
  Layout(Reporter, w - 67.0f * sx, 42.0f * sy, sx, sy, "Reporter", true);
  for (int i = 0; i < TextLines; ++i)
    Layout(LineGroup[i], 320.0f * sx, (120.0f + 30.0f * float(i)) * sy, sx, sy, " ", true);
}

// -1 only starts the fade-out and keeps the old text, which stays readable while it fades. Other
// numbers out of range change nothing.
void TVOSDCamControl::SwitchDescription(s32 n) {
  if (n == -1) {
    m_names.target = 0;
    return;
  }
  if (n < 0 || n >= Descriptions) return;
  char key[32];
  snprintf(key, sizeof key, "Name_%i", int(n));
  SetText(Reporter, key);
  snprintf(key, sizeof key, "Description_%i", int(n));
  SetText(Description, key);
  m_names = {FullAlpha, 0};
}

void TVOSDCamControl::SwitchText(s32 n) {
  if (n == -1) {
    m_lines.target = 0;
    return;
  }
  if (n < 0 || n >= TextLines) return;
  char key[32];
  for (int i = 0; i < TextLines; ++i) {
    // Text 1 fills its rows from TextLine_1_0, TextLine_1_1 and so on.
    snprintf(key, sizeof key, "TextLine_%i_%i", int(n), i);
    SetText(LineGroup[i], key);
  }
  m_lines = {FullAlpha, 0};
}

void TVOSDCamControl::SetMovieCut(s32 n) {
  // An unknown id keeps the section in force, yet the ticker is still filled and shown. The
  // section comes first because SetText reads it.
  if (const char* section = SectionOf(n)) m_section = section;
  SetText(Ticker, "ScrollText");
  // The ticker belongs to neither fade group, so it is shown directly.
  if (ZGEOM* ticker = ObjectGeom(Ticker)) ticker->SetHidden(false);
}

int TVOSDCamControl::OnMessage(u16 message, uword data) {
  // Keeps message 0 from matching an id that is itself 0.
  if (message == 0) return 0;
  const s32 value = ValueOf(data);
  if (message == m_activate) {
    // Fades the name group in or out without touching its texts; values other than 0 and 1 are
    // ignored.
    if (value == 0 || value == 1) m_names.target = value ? FullAlpha : 0;
  } else if (message == m_switchDescription) {
    SwitchDescription(value);
  } else if (message == m_switchText) {
    SwitchText(value);
  } else if (message == m_setMovieCut) {
    SetMovieCut(value);
  }
  return 0;
}

// Never passes the target: from 5 toward 0 by 10 gives 0, not -5.
s32 TVOSDCamControl::StepToward(s32 current, s32 target, s32 step) {
  if (current < target) return std::min(current + step, target);
  return std::max(current - step, target);
}

void TVOSDCamControl::StepGroup(Fade* fade, const Object* objects, int count, s32 step) {
  // A finished fade touches nothing, so objects hidden by Layout stay hidden until a fade begins.
  if (fade->current == fade->target) return;
  const s32 old = fade->current;
  fade->current = StepToward(old, fade->target, step);
  for (int i = 0; i < count; ++i) {
    ZGEOM* geom = ObjectGeom(objects[i]);
    if (!geom) continue;
    // At zero the object is hidden outright instead of being drawn with no alpha.
    if (fade->current == 0) {
      geom->SetHidden(true);
      continue;
    }
    // Shown again only on the step that leaves zero.
    if (old == 0) geom->SetHidden(false);
    if (ZWINOBJ* winobj = AsWindowObject(geom)) winobj->SetAlpha(u8(fade->current));
  }
}

void TVOSDCamControl::OnFrameUpdate() {
  const float seconds = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // The upper bound lets a very long frame finish a fade in one step and keeps the conversion to
  // an integer in range.
  const s32 step = s32(std::clamp(seconds * AlphaPerSecond, 0.0f, float(FullAlpha)));
  StepGroup(&m_names, NameGroup, 3, step);
  StepGroup(&m_lines, LineGroup, TextLines, step);
}
