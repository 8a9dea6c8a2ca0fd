// The behaviour every game window shares: a routine on a toolkit ZWINDOW (the "window" below) that
// opens and closes it with two sliding scan-line bars and a fading, sliding overlay, hands over to
// the next window and back, closes all windows, answers back and select, builds the help prompt
// line, dims the player's HUD and pauses the game while an in-game menu is up, and keeps the
// alignment pairs and the multiplayer header of its texts.
//
// Every geom it works on (bars, overlay, back button, background, player object, HUD, last focus,
// next window) is kept as a GeomRef and resolved at each use; a missing one skips its step. The
// level controller, the heroes and the window coordinator are found through the game data at each
// use. Message data is read and written only through ZMsgRecord: a plain number sent under a
// window message answers nothing.
//
// Window status: 0 opening, 1 closing, 2 open, 3 closed, 4 giving way, 5 parted (waiting to come
// back), 6 returning, 7 closing all. While a transition runs the window is busy and ignores keys.
//
// The class over several files:
//   cbasewindow.cpp            life cycle, messages, events, keys, open and close, saved state
//   cbasewindowtransition.cpp  the frame step, bars, overlay fade, hand-over and closing
//   cbasewindowtext.cpp        alignment, help prompts, texts, zones and small helpers
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"
#include "engine/zwindows/zwinevent.h"

class zstring;
class ZCONTROL;
class ZGEOM;
class ZLWLevelController;
class ZOnScreenDisplay;
class ZWINDOWS;
class ZWINGROUP;
class ZWINOBJ;
class ZWINPIC_FadeToBlack;
class CWindowCoordinator;

class CBaseWindow : public ZRoutineBase {
 public:
  enum : s32 {
    STATUS_OPENING = 0,
    STATUS_CLOSING = 1,
    STATUS_OPEN = 2,
    STATUS_CLOSED = 3,
    STATUS_GIVINGWAY = 4,
    STATUS_PARTED = 5,
    STATUS_RETURNING = 6,
    STATUS_CLOSINGALL = 7,
  };
  // The window's key numbers: back (the toolkit's cancel key) and select (reached by command).
  static constexpr u32 KeyBack = 261;
  static constexpr u32 KeySelect = 262;
  static constexpr u32 CommandSelect = 5000;
  static constexpr u32 CommandBack = 11111;
  static constexpr int MaxAlignPairs = 8;
  static constexpr int HeaderTextSize = 128;
  // Windows are laid out for a frame of this size centred on the screen.
  static constexpr float LayoutWidth = 640.0f;
  static constexpr float LayoutHeight = 448.0f;
  // The bars rest this far below the top of the layout frame, and part by as much.
  static constexpr int BarRestOffset = 125;
  static constexpr float BarPart = 125.0f;
  // How far the overlay slides while it fades, in pixels.
  static constexpr float FadeSlide = 15.0f;
  static constexpr u8 FullAlpha = 254;
  static constexpr float AlignGap = 10.0f;
  // Seconds of the transition phases.
  static constexpr float FadeSeconds = 0.2f;
  static constexpr float BarSeconds = 0.4f;
  static constexpr float PartSeconds = 0.2f;
  // The scene's black cover, a FadeToBlack picture published under this name: a window that leaves
  // for another level darkens the screen with it over this many milliseconds, and the level is asked
  // for once the screen is black. A scene without it starts the level at once.
  static constexpr const char* ScreenFaderName = "ScreenFader";
  static constexpr s32 LevelFadeMilliseconds = 500;
  // The program-wide value that tells the next scene how the screen was left: 1 when the cover had
  // darkened it as the level was asked for, else 0. A scene that opens clear (the game menu) can
  // then open on black after a level, as the levels do, and clear.
  static constexpr const char* LeftOnBlackName = "ScreenLeftOnBlack";

  CBaseWindow();

  // Routine events ------------------------------------------------------------------------------------
  // Hides the window, puts the bars in the closed layout, then Activate.
  void OnInit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // A loaded game initialises no routine: on the first pass each window finds its scene again
  // through Activate.
  void PostLoad(int pass) override;

  // Finds the overlay, back button, bars and player object, and lays the overlay out; at the
  // initialisation and again after a saved game was loaded.
  virtual void Activate();
  // The window system above the window; null without one.
  virtual ZWINDOWS* GetWindowSystem();
  // Routes a GUI event to the handler of its type; whether it was handled.
  virtual bool DispatchEvent(ZWinEvent* event);
  // Command 5000 is select and 11111 back (both handled); others are not.
  virtual bool OnCommand(u32 id);
  virtual bool OnPointerMove(u32 x, u32 y) { return (void)x, (void)y, false; }
  virtual bool OnKeyUp(u32 key) { return (void)key, false; }
  virtual bool OnKeyDown(u32 key) { return (void)key, false; }
  // Back and select; ignored while busy. Always false.
  virtual bool OnKey(u32 key);
  virtual bool OnFocusGained(u32 previous) { return (void)previous, false; }
  virtual bool OnFocusLost(u32 next) { return (void)next, false; }
  virtual bool OnClick(u32 x, u32 y) { return (void)x, (void)y, false; }
  // GUI event 256: show is true when the window is opened, false when it is uncovered.
  virtual bool Open(u32 id, bool show);
  // GUI event 512: hide is true when the window is closed, false when it is covered.
  virtual bool Close(u32 id, bool hide);
  virtual bool OnValueChanged(u32 source, u32 value) { return (void)source, (void)value, false; }
  virtual bool OnFocusChanged(u32 previous, u32 next) { return (void)previous, (void)next, false; }
  // The back button's neighbours in directions 3 and 4 reach it by keys.
  virtual void LinkBackButton();
  virtual void AlignAll();
  // Hook: true when the window opens or the focus changes, false when it closes or gives way.
  virtual void RefreshHelp(bool on) { (void)on; }
  // Appends the focused control's prompt.
  virtual void SetHelpPrompt(zstring* text);
  // The focused control's prompt, the back prompt and the trailing gap.
  virtual void BuildHelpText(zstring* text);
  // Starts giving way to the next window (a GeomRef), or closing when there is none.
  virtual void RequestClose(u32 nextWindow);
  virtual void SetFadeAlpha(u8 alpha);
  virtual bool IsBusy() const { return m_busy; }
  // Whether the player's keys reach the window now: no transition and nothing else under way.
  virtual bool TakesKeys() const { return !IsBusy(); }
  virtual void OnSelect() {}
  virtual void OnBack() {}
  virtual void OnOpened() {}
  // A closing or leaving transition has ended: the next level, the next window, or back.
  virtual void OnCloseFinished();
  // An opening transition has ended: the focus pulses again and the window takes input.
  virtual void OnOpenFinished();
  // The focus moved since the last frame: the help is refreshed.
  virtual void CheckFocus();
  virtual void SetupMultiplayerHeader();

  // Helpers of the window classes ---------------------------------------------------------------------
  // Registers a pair of GeomRefs; a ninth pair is logged and dropped.
  void Align(u32 master, u32 dependent);
  // Places the dependent AlignGap pixels right of the master's widest text line.
  void AlignNow(u32 master, u32 dependent);
  // The visible children of the group in a row, the row centred in 640 pixels or the screen.
  void CentreRow(ZWINGROUP* group, bool use640);
  // x of a text object plus its whole text's width; 0 for none.
  static float TextRightEdge(ZGEOM* text);
  // The text of every text child of a button (SetButtonText) or of any toolkit group.
  static void SetButtonText(ZGEOM* button, const char* text);
  static void SetButtonText(u32 buttonRef, const char* text);
  static void SetGroupText(ZGEOM* group, const char* text);
  static void SetGroupText(u32 groupRef, const char* text);
  // The widest line among the text children of a button or group; 0 for none.
  static float GroupTextWidth(ZGEOM* group);
  // The alignment of every window object child of a button.
  static void SetButtonAlign(u32 buttonRef, u8 alignment);
  // index - 1, wrapping below min to count - 1; index + 1, wrapping at count to min.
  static int StepDown(int min, int index, int count);
  static int StepUp(int min, int index, int count);
  // Chooses the picture of the name under "BackGroundPictures": scaled to the screen, centred and
  // hidden until the window opens.
  void ShowBackground(const char* name);
  // Bars at rest, their children sized to the screen; the HUD found.
  void LayoutBars();
  // Sets the level controller's next level and leaves, darkening the screen as the window gives way.
  void GoToLevel(const char* name);
  void LeaveForNextLevel();
  // Leaves for the zone of the number (21: "C02A", 30: the hub "C03R"); a number outside 0-99 does
  // nothing.
  void GoToZone(int number);
  // The zone code of a number, in out (5 bytes): the inverse of ZoneNumber; false for a number
  // outside 0-99.
  static bool ZoneCode(int number, char* out);
  // The number of a zone code ("C03R" 30, "C08B" 82); 0 for none.
  static int ZoneNumber(const char* code);
  // The "StartZone" option, which locks the levels before that zone; 0 when absent.
  static s32 StartZoneOption(bool* given = nullptr);
  // Disables every control of the overlay's group "Buttons" whose command id the test locks.
  void LockButtons(bool (*locked)(s32 id, s32 limit), s32 limit);
  static bool IsAutoSaveEnabled();
  static void SetAutoSaveEnabled(bool on);
  // The window that warns that auto-save is off ("AutoSaveDisabledWarning"), when it is off and the
  // scene has that window; else 0, and the choice goes on as with auto-save on. A level started
  // without a profile turns auto-save off for the whole run, and a front end without the warning
  // must not leave its new profile at a dead end.
  static u32 AutoSaveWarning();
  static bool HasLevelQuickSave();
  // The wave named "*" and the localized text of "section/key"; 0 when there is none.
  static u32 FindLocalizedSound(const char* section, const char* key);
  // The input system's active controller becomes the chosen one.
  static void AcceptActiveController();
  // Pops the window system's top window as many times as the stack holds windows.
  void PopAllWindows();
  void SetHelpGroup(const char* name) { m_helpGroupName = name; }
  // The focused control's prompt, the back and cancel prompts and the trailing gap.
  void BuildHelpTextWithCancel(zstring* text);
  // The localized text of the section and key; the key itself when there is none.
  static const char* LocalizedText(const char* section, const char* key);
  // Publishes the window under the name in the scene's values, for others to find it.
  void PublishWindow(const char* name);
  // The GeomRef of the geom published under the name (else the scene's first geom of that name);
  // 0 for none.
  static u32 FindNamedRef(const char* name);

  // State ---------------------------------------------------------------------------------------------
  s32 GetStatus() const { return m_status; }
  bool IsOpen() const { return m_isOpen; }
  bool GetCanPop() const { return m_canPop; }
  void SetCanPop(bool on) { m_canPop = on; }
  void SetPopBeforeNext(bool on) { m_popBeforeNext = on; }
  u32 GetNextWindow() const { return m_nextWindow; }
  bool IsLevelChangePending() const { return m_levelChangePending; }
  // The window has given way for the next level and waits for the screen to be black.
  bool IsWaitingForBlack() const { return m_levelFadePending; }
  const char* GetHelpGroup() const { return m_helpGroupName; }
  int GetAlignCount() const { return m_alignCount; }
  int GetBarRestY() const { return m_barRestY; }
  const ZVec3& GetOverlayRest() const { return m_overlayRest; }
  float GetTransitionStart() const { return m_transitionStart; }
  s32 GetSavedHudMode() const { return m_savedHudMode; }
  // The local player the window belongs to, 1-4.
  int GetPlayer() const { return m_player; }
  // The window, its bars, overlay and back button; null when they do not resolve.
  ZGEOM* GetWindow() const;
  ZGEOM* GetTopBar() const;
  ZGEOM* GetBottomBar() const;
  ZWINGROUP* GetOverlay() const;
  ZCONTROL* GetBackButton() const;
  ZGEOM* GetPlayerObject() const;
  ZOnScreenDisplay* GetHud() const;

 protected:
  // The running level's controller and its window coordinator; null outside a level.
  static ZLWLevelController* LevelController();
  static CWindowCoordinator* Coordinator();
  // The windows' clock in seconds: the engine time, going on while a pause holds the game.
  static float Now();
  // Sends the message with no data from the window to the geom.
  void SendFromWindow(ZGEOM* target, u16 message);
  // The status's layout of bars and alpha; keepAlpha leaves the alpha.
  void SetStatusLayout(s32 status, bool keepAlpha);
  // Starts the opening (from closed) or the return (from parted).
  void StartOpen();
  void StartCloseAll();
  void StartLeave();
  // The routine's frame update and the window system's, with its pointer.
  void EnableFrameUpdates(bool on);
  // The overlay fading in or out x seconds into the fade.
  void FadeIn(float x);
  void FadeOut(float x);
  // Whether Msg_CloseAllWindows is to be ignored: the player object lies dead in a single-player
  // game level.
  bool PlayerLiesDead() const;
  // Whether the running level is a multiplayer level.
  static bool InMultiplayer();
  // The status without a transition (a window that opens at once).
  void SetStatus(s32 status) { m_status = status; }
  // The player's display (ObjectDrawOSD of the window's player), found once.
  void FindScreenHud();
  void ShowBars(bool on);
  // In a split screen, the other players' displays switch to the window's text mode as it is shown,
  // and back to their own modes as it is hidden.
  void HideOtherHuds();
  void RestoreOtherHuds();

 private:
  // Steps of the transitions, one per status.
  void StepOpening(float t);
  void StepClosing(float t);
  void StepGivingWay(float t);
  void StepReturning(float t);
  void SetBarsY(float top, float bottom);
  void SizeBarChildren(ZGEOM* bar, float blackSquareHeight, float scanLinesUp, float blackSquareUp);
  void PlaceOverlay(float x);
  void FinishFade();
  // The scene's screen fader (ScreenFaderName); null when it has none.
  static ZWINPIC_FadeToBlack* ScreenFader();
  // Darkens the screen for the next level, unless it is black or darkening already.
  void StartLevelFade();
  // Starts the next level once the screen has stopped darkening.
  void StepLevelFade();
  void FindPlayerObject(ZWINDOWS* system);
  void FindBackButton(ZGEOM* window);
  void SetFocusPulse(bool on);
  // Msg_EnableInGameMenu or Msg_DisableInGameMenu to each hero of the game data.
  void TellHeroes(const char* message);
  void ShowDemoOrBackground(bool on);
  void AppendTrailingGap(zstring* text);
  void AppendPrompt(zstring* text, const char* key);
  void OnWindowStatus(uword data);
  void OnCloseAllWindows();

  u32 m_nextWindow = 0;
  u32 m_topBarRef = 0;
  u32 m_bottomBarRef = 0;
  u32 m_overlayRef = 0;
  const char* m_helpGroupName = nullptr;
  u32 m_backButtonRef = 0;
  float m_transitionStart = 0.0f;
  float m_barRate = 6.25f;
  float m_fadeRate = 0.0f;
  float m_slideRate = 5.0f;
  u16 m_msgSetWindowStatus = 0;
  u16 m_msgGetTopCommand = 0;
  ZVec3 m_overlayRest = {0.0f, 0.0f, 2.0f};
  bool m_levelChangePending = false;
  bool m_levelFadePending = false;
  bool m_busy = false;
  bool m_popBeforeNext = false;
  bool m_canPop = true;
  bool m_isOpen = false;
  bool m_openFinishedPending = false;
  bool m_statusChangePending = false;
  int m_barRestY = 0;
  u32 m_playerObjectRef = 0;
  int m_player = 1;
  u32 m_alignPairs[MaxAlignPairs][2] = {};
  int m_alignCount = 0;
  s32 m_status = STATUS_CLOSED;
  s32 m_pendingStatus = STATUS_CLOSED;
  s32 m_savedHudMode = 0;
  // In a split screen the window covers every player's view: the other players' displays give way
  // to it as the window's own player's does, their modes kept here (not saved: a split-screen match
  // is never saved).
  s32 m_otherHudModes[4] = {};
  u32 m_otherHudRefs[4] = {};
  u32 m_lastFocusRef = 0;
  u32 m_hudRef = 0;
  u32 m_backgroundRef = 0;
  char m_headerText[HeaderTextSize] = {};
  bool m_headerKept = false;
  // Whether the sound of the closing transition was played for its start.
  bool m_closeSoundPlayed = false;
};
