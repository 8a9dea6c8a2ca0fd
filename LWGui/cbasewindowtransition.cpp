// CBaseWindow: the frame step of the transitions, the bars, the overlay's fade, hand-over and
// closing.
//
// Opening: the bars close in from the screen edges to their rest line in 0.4 s, then the overlay
// fades in over 0.2 s while it slides 15 px left into place. Closing is the reverse: 0.2 s fade,
// then 0.4 s of bars. Giving way fades out in 0.2 s and parts the bars by 125 px in 0.2 s; the
// window that returns closes them again in 0.2 s and fades in over 0.2 s. A window leaving for
// another level darkens the whole screen through the scene's screen fader as it gives way, and asks
// for the level once the screen is black, telling the next scene so through a program-wide value.
#include <cmath>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/cbasewindow.h"
#include "LWGui/zwinpicfadetoblack.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

// Turns the time since a transition began into bar positions, overlay alpha and overlay offset,
// one step per frame. The start methods stamp m_transitionStart, raise m_busy and pick a status;
// OnFrameUpdate then sends each frame to the step of that status. A step that has run its time
// leaves a pending flag, and the next frame settles the status and runs OnOpenFinished or
// OnCloseFinished, which hands over to another window, pops this one or goes for the next level.
// Closing all windows skips that flag and pops the stack from its last step.
u8 AlphaOf(float value) {
  // The clamp must come before the cast: a float outside the range of u8 has no defined
  // conversion, and rounding can carry a share past 0 or 1.
  return u8(value < 0.0f ? 0.0f
                         : (value > float(CBaseWindow::FullAlpha) ? float(CBaseWindow::FullAlpha) : value));
}

// Every window object below the group takes the alpha.
void SetAlphaBelow(ZGEOM* geom, u8 alpha) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (auto* winObj = dynamic_cast<ZWINOBJ*>(object)) winObj->SetAlpha(alpha);
    // Goes below objects that take no alpha themselves too, so window objects inside plain groups
    // are reached.
    SetAlphaBelow(object, alpha);
  }
}

}  // namespace

// Frame step --------------------------------------------------------------------------------------------

void CBaseWindow::OnFrameUpdate() {
  CheckFocus();
  // The pending flags come before the status switch and each takes a whole frame. The last step
  // has thus laid out the final picture before the callback runs, and a transition started from a
  // callback gets its first step on a later frame.
  if (m_levelFadePending) {
    StepLevelFade();
    return;
  }
  if (m_openFinishedPending) {
    m_openFinishedPending = false;
    m_status = STATUS_OPEN;
    OnOpenFinished();
    return;
  }
  if (m_statusChangePending) {
    m_statusChangePending = false;
    m_status = m_pendingStatus;
    OnCloseFinished();
    return;
  }
  const float t = Now() - m_transitionStart;
  switch (m_status) {
    case STATUS_OPENING:
      StepOpening(t);
      break;
    case STATUS_CLOSING:
    case STATUS_CLOSINGALL:
      StepClosing(t);
      break;
    case STATUS_GIVINGWAY:
      StepGivingWay(t);
      break;
    case STATUS_RETURNING:
      StepReturning(t);
      break;
    default:
      break;
  }
}

void CBaseWindow::StepOpening(float t) {
  const float rest = float(m_barRestY);
  if (t < BarSeconds) {
    // The bars slow down towards rest as u falls from 0.4 to 0. With m_barRate at 6.25, which
    // makes the share 1 at t = 0, t = 0.2 gives 6.25 * 0.04 = 0.25, so the top bar stands at three
    // quarters of its rest position.
    const float u = BarSeconds - t;
    const float share = m_barRate * u * u;
    SetBarsY((1.0f - share) * rest, (LayoutHeight - rest) * share + rest);
    return;
  }
  SetBarsY(rest, rest);
  if (t > BarSeconds + FadeSeconds) {
    FinishFade();
    m_openFinishedPending = true;
  } else {
    FadeIn(t - BarSeconds);
  }
}

void CBaseWindow::StepClosing(float t) {
  // RequestClose and StartCloseAll clear the flag, so the sound comes on the first frame of a
  // closing and not on the later ones.
  if (!m_closeSoundPlayed) {
    m_closeSoundPlayed = true;
    ZWinSounds::Play(ZWinSounds::SOUND_HIDE);
  }
  if (t < FadeSeconds) {
    FadeOut(t);
    return;
  }
  SetFadeAlpha(0);
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const float rest = float(m_barRestY);
  const float u = t - FadeSeconds;
  if (u < BarSeconds) {
    const float share = m_barRate * u * u;
    SetBarsY((1.0f - share) * rest, (height - rest) * share + rest);
    return;
  }
  // FadeOut left the overlay up to 15 px left of its place; it is put back while invisible.
  PlaceOverlay(m_overlayRest.x);
  SetBarsY(0.0f, height + 1.0f);
  // Closing all windows pops the stack here without going through OnCloseFinished; a single window
  // waits one frame for that call.
  if (m_status == STATUS_CLOSINGALL) {
    m_status = STATUS_CLOSED;
    PopAllWindows();
  } else {
    m_pendingStatus = STATUS_CLOSED;
    m_statusChangePending = true;
  }
}

void CBaseWindow::StepGivingWay(float t) {
  if (t < FadeSeconds) {
    FadeOut(t);
    return;
  }
  SetFadeAlpha(0);
  const float rest = float(m_barRestY);
  const float u = t - FadeSeconds;
  if (u < PartSeconds) {
    // With m_slideRate at 5, u = 0.1 is half way: a rest of 200 gives 262.5 and 137.5, which
    // SetBarsY floors to 262 and 137.
    SetBarsY(rest + BarPart * m_slideRate * u, rest - BarPart * m_slideRate * u);
    return;
  }
  PlaceOverlay(m_overlayRest.x);
  SetBarsY(rest + BarPart, rest - BarPart);
  m_pendingStatus = STATUS_PARTED;
  m_statusChangePending = true;
}

void CBaseWindow::StepReturning(float t) {
  const float rest = float(m_barRestY);
  if (t < PartSeconds) {
    SetBarsY((1.0f - m_slideRate * t) * BarPart + rest, (m_slideRate * t - 1.0f) * BarPart + rest);
    return;
  }
  SetBarsY(rest, rest);
  if (t > PartSeconds + FadeSeconds) {
    FinishFade();
    m_openFinishedPending = true;
  } else {
    FadeIn(t - PartSeconds);
  }
}

// Bars and overlay --------------------------------------------------------------------------------------

void CBaseWindow::SetBarsY(float top, float bottom) {
  if (ZGEOM* bar = GetTopBar()) bar->SetPos({0.0f, std::floor(top), 0.0f});
  if (ZGEOM* bar = GetBottomBar()) bar->SetPos({0.0f, std::floor(bottom), 0.0f});
}

void CBaseWindow::ShowBars(bool on) {
  if (ZGEOM* bar = GetTopBar()) bar->SetHidden(!on);
  if (ZGEOM* bar = GetBottomBar()) bar->SetHidden(!on);
}

// Each call starts from the stored rest position, so the truncation does not add up over the
// frames of a slide.
void CBaseWindow::PlaceOverlay(float x) {
  if (ZWINGROUP* overlay = GetOverlay())
    overlay->SetPos({std::trunc(x), std::trunc(m_overlayRest.y), std::trunc(m_overlayRest.z)});
}

void CBaseWindow::FinishFade() {
  SetFadeAlpha(FullAlpha);
  PlaceOverlay(m_overlayRest.x);
}

void CBaseWindow::FadeIn(float x) {
  const float share = x * m_fadeRate;
  SetFadeAlpha(AlphaOf(share * float(FullAlpha)));
  PlaceOverlay(m_overlayRest.x + (1.0f - share) * FadeSlide);
}

void CBaseWindow::FadeOut(float x) {
  const float share = x * m_fadeRate;
  SetFadeAlpha(AlphaOf((1.0f - share) * float(FullAlpha)));
  // Slides on to the left instead of back the way it came in; the calling steps put the overlay
  // back at their end.
  PlaceOverlay(m_overlayRest.x - share * FadeSlide);
}

void CBaseWindow::SetFadeAlpha(u8 alpha) { SetAlphaBelow(GetOverlay(), alpha); }

// Puts the window into a settled status at once, without a transition. keepAlpha matters for OPEN
// and CLOSED only, since PARTED leaves the alpha alone. A status without a fixed layout changes
// nothing, m_status included.
void CBaseWindow::SetStatusLayout(s32 status, bool keepAlpha) {
  const float rest = float(m_barRestY);
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  switch (status) {
    case STATUS_OPEN:
      if (!keepAlpha) SetFadeAlpha(FullAlpha);
      SetBarsY(rest, rest);
      break;
    case STATUS_CLOSED:
      if (!keepAlpha) SetFadeAlpha(0);
      SetBarsY(-1.0f, height + 1.0f);
      ShowBars(false);
      break;
    case STATUS_PARTED:
      SetBarsY(2.0f * rest, 0.0f);
      break;
    default:
      return;
  }
  m_status = status;
}

void CBaseWindow::SizeBarChildren(ZGEOM* bar, float blackSquareHeight, float scanLinesUp,
                                  float blackSquareUp) {
  auto* group = dynamic_cast<ZGROUP*>(bar);
  if (!group) return;
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const int w = int(width);
  // The bars are shared by every window of the system and laid out by each: the children are
  // placed, not moved, so that they stay put however often it happens.
  auto place = [](ZGEOM* child, float up) {
    if (child) child->SetPos({-1.0f, -up, child->GetNode()->GetPos().z});
  };
  ZGEOM* scanLines = group->FindChild("ScanLines");
  ZGEOM* blackSquare = group->FindChild("BlackSquare");
  // The added 1 makes up for what integer division drops: a width of 1366 gives 10 + 1 = 11 here
  // and 85 + 1 = 86 for the square.
  if (auto* lines = dynamic_cast<ZWINOBJ*>(scanLines)) lines->SetSize(float(w / 128 + 1), 1.0f);
  if (auto* square = dynamic_cast<ZWINOBJ*>(blackSquare))
    square->SetSize(float(w / 16 + 1), blackSquareHeight);
  place(scanLines, scanLinesUp);
  place(blackSquare, blackSquareUp);
}

void CBaseWindow::LayoutBars() {
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const float rest = float(m_barRestY);
  SetBarsY(rest, rest);
  SizeBarChildren(GetTopBar(), float(m_barRestY / 8), 1.0f, 0.0f);
  SizeBarChildren(GetBottomBar(), float((int(height) - m_barRestY) / 8), 0.0f, 2.0f);
  FindScreenHud();
}

// Transitions -------------------------------------------------------------------------------------------

void CBaseWindow::StartOpen() {
  ZWinSounds::Play(ZWinSounds::SOUND_SHOW);
  if (m_status != STATUS_CLOSED && m_status != STATUS_PARTED) return;
  const s32 from = m_status;
  m_transitionStart = Now();
  // Puts the shared bars where this status expects them, whatever another window did to them. For
  // CLOSED this also hides them, so ShowBars(true) must come after it; for PARTED it leaves the
  // alpha alone, hence the explicit 0.
  SetStatusLayout(from, false);
  m_busy = true;
  ShowBars(true);
  SetFadeAlpha(0);
  m_status = from == STATUS_PARTED ? STATUS_RETURNING : STATUS_OPENING;
}

void CBaseWindow::RequestClose(u32 nextWindow) {
  if (m_busy) return;
  RefreshHelp(false);
  if (m_status == STATUS_OPENING || m_status == STATUS_CLOSING) return;
  if (m_status != STATUS_OPEN) {
    OnCloseFinished();
    return;
  }
  ZWINDOWS* system = GetWindowSystem();
  m_busy = true;
  m_nextWindow = nextWindow;
  m_transitionStart = Now();
  m_closeSoundPlayed = false;
  // The full closing is for the last window only. With two windows on the stack and no next one
  // this window gives way instead, and OnCloseFinished pops it so that the one below can return.
  const bool last = !system || system->GetWindowStack().size() < 2;
  m_status = nextWindow == 0 && last ? STATUS_CLOSING : STATUS_GIVINGWAY;
  SetFocusPulse(false);
  if (ZGEOM* next = ZGEOM::GeomOf(nextWindow)) {
    s32 parted = STATUS_PARTED;
    ZMsgRecord<s32> record(&parted);
    if (ZGEOM* window = GetWindow()) window->SendMessage(next, m_msgSetWindowStatus, record.Data());
  }
}

void CBaseWindow::StartCloseAll() {
  if (m_busy) return;
  m_busy = true;
  m_status = STATUS_CLOSINGALL;
  m_transitionStart = Now();
  m_closeSoundPlayed = false;
  SetFocusPulse(false);
}

// m_levelChangePending must be set by the time the bars have parted; otherwise OnCloseFinished
// pushes or pops a window instead of asking for the level.
void CBaseWindow::StartLeave() {
  if (m_busy || m_status != STATUS_OPEN) return;
  m_busy = true;
  m_status = STATUS_GIVINGWAY;
  m_transitionStart = Now();
  SetFocusPulse(false);
}

void CBaseWindow::OnCloseFinished() {
  if (m_levelChangePending) {
    StartLevelFade();
    // Raised before the step, which clears it. Without a fader the level starts within this call,
    // and a flag raised afterwards would start it again on the next frame.
    m_levelFadePending = true;
    StepLevelFade();
    return;
  }
  ZWINDOWS* system = GetWindowSystem();
  if (!system) return;
  if (m_nextWindow) {
    if (m_popBeforeNext) system->PopWindow();
    system->PushWindow(ZGEOM::GeomOf(m_nextWindow));
  } else {
    system->PopWindow();
  }
}

// The next level ----------------------------------------------------------------------------------------

ZWINPIC_FadeToBlack* CBaseWindow::ScreenFader() {
  ZWINPIC_FadeToBlack* fader = nullptr;
  if (ZGEOM* cover = ZLWGameData::FindNamed(ScreenFaderName)) {
    cover->ForEachEvent([&fader](ZEventBase* routine) {
      fader = dynamic_cast<ZWINPIC_FadeToBlack*>(routine);
      // Each call overwrites fader, so the walk has to end at the first match, which the false
      // asks for; a later routine of another type would reset it to null.
      return !fader;
    });
  }
  return fader;
}

void CBaseWindow::StartLevelFade() {
  ZWINPIC_FadeToBlack* fader = ScreenFader();
  ZGEOM* window = GetWindow();
  if (!fader || !window) return;
  const s32 state = fader->GetState();
  if (state == ZWinObjFader::STATE_SHOWN || state == ZWinObjFader::STATE_FADINGOUT) return;
  // StepLevelFade follows at once and waits only if it finds STATE_FADINGOUT, so the message has
  // to have changed the state by the time it returns.
  window->SendMessage(fader->GetAttachedGeom(), EngineMessageId("FadeOut"), uword(LevelFadeMilliseconds));
}

void CBaseWindow::StepLevelFade() {
  // Black rises while the cover fades the screen out; anything else (black, or cleared by another)
  // lets the level start.
  const ZWINPIC_FadeToBlack* fader = ScreenFader();
  if (fader && fader->GetState() == ZWinObjFader::STATE_FADINGOUT) return;
  m_levelFadePending = false;
  const bool black = fader && fader->GetState() == ZWinObjFader::STATE_SHOWN;
  // Written as 0 too, so that a 1 from an earlier change of level does not stay.
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetGlobalCom()->SetLongTyped(LeftOnBlackName, black ? 1 : 0, COMTYPE_LONG);
  if (ZLWLevelController* controller = LevelController()) controller->StartNextLevel();
}

void CBaseWindow::OnOpenFinished() {
  SetFocusPulse(true);
  // From here on RequestClose, StartCloseAll and StartLeave are no longer turned away by m_busy.
  m_busy = false;
}

void CBaseWindow::CheckFocus() {
  ZWINDOWS* system = GetWindowSystem();
  const u32 focus = system ? ZGEOM::RefOf(system->GetFocus()) : 0;
  if (focus == m_lastFocusRef) return;
  m_lastFocusRef = focus;
  RefreshHelp(true);
}

void CBaseWindow::PopAllWindows() {
  ZWINDOWS* system = GetWindowSystem();
  if (!system) return;
  // The count is taken once, so the loop ends even if a pop does not shorten the stack by exactly
  // one.
  for (size_t n = system->GetWindowStack().size(); n > 0; --n) system->PopWindow();
}
