// The game's subtitle line: a routine that turns a toolkit text object into the line that shows
// what is said. It takes a text and a duration by message, wraps the text to the screen width,
// splits it into pages of two lines, shows the pages one after the other so that the whole text
// takes the duration (the last page at least LastPageMinimum seconds), and hides itself at the end.
// A second text object, 2 pixels lower and to the right, is its shadow. The line's letters grow with
// the window's height as its place does (TextScale). Other objects can borrow the
// line for a text object of their own (external subtitles): the requester hears MSG_HideSubTitle
// when the text has run out.
//
// The routine publishes its text object as the scene value "SubTitle" (a GeomRef) and itself as
// "SubTitle2" (the memory system's handle of the routine, never a pointer). Message data is read only
// through ZMsgRecord: a word that is not a live record of the message's kind is ignored, so an
// integer sent by name shows nothing. A text longer than the working buffer is cut at a whole UTF-8
// character and logged. Every geom is kept as a GeomRef and resolved at each use.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZCHAROBJ;

// The data of MSG_ExternalSubTitle, sent by address inside a ZMsgRecord scope.
struct ZExternalSubtitleRecord {
  float duration;  // seconds
  const char* text;
  u32 textObject;  // GeomRef of the ZCHAROBJ to write on
  u32 requester;   // GeomRef of the object told MSG_HideSubTitle at the end
  s32 margin;      // left margin in pixels
};

class ZCHAROBJ_Subtitle : public ZRoutineBase {
 public:
  // The working buffer: the longest text kept, and its terminator.
  static constexpr int TextCapacity = 2052;
  static constexpr int MaxTextBytes = TextCapacity - 1;
  // MSG_SayDialog counts frames of 1/25 s.
  static constexpr float SecondsPerFrame = 0.04f;
  static constexpr float LastPageMinimum = 2.0f;
  // Pixels the shadow lies below and right of the line.
  static constexpr float ShadowOffset = 2.0f;
  // The line's height in the scene data is measured in a frame this many pixels high.
  static constexpr float LayoutHeight = 448.0f;
  // How far right the line moves on a picture three screens wide, in screen widths, and the share
  // of the width the line may take there.
  static constexpr float TripleWidthShift = 0.206f;
  static constexpr float TripleWidthShare = 0.334f;
  static constexpr float WideScreenShare = 0.75f;
  // The line's letters are drawn for a window LayoutHeight rows high and grow with its height in
  // steps of TextScaleStep, never below their own size: a bitmap font keeps whole pixels.
  static constexpr float TextScaleStep = 0.5f;

  // The scale of the line's letters in a window of the height: 1 up to 671 rows, 1.5 at 720, 2 at
  // 1,080.
  static float TextScale(float screenHeight);

  ZCHAROBJ_Subtitle();

  // The shadow text object (GeomRef), then whether the line follows the wide and triple-width
  // layouts; each entry is optional.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Publishes the scene values and places the line and its shadow, both hidden.
  void OnInit() override;
  // While showing: the next page, or the end, once its time has come.
  void OnTimer() override;
  // MSG_WRITESUBTITLE, MSG_SayDialog, MSG_HideSubTitle and MSG_ExternalSubTitle; 1 for a write.
  int OnMessage(u16 message, uword data) override;
  // The text being shown and its pages' times, so that a game saved while a line shows loads with
  // the line going on to its end (the times are engine times, which the load brings back).
  bool SaveState(ZSaveGame* writer) override;
  // A damaged record (a length or place outside the buffer) shows nothing.
  bool LoadState(ZLoadGame* reader) override;
  // Pass 1: the page being shown shows again on the target and its shadow.
  void PostLoad(int pass) override;

  // Shows the text on the target for the duration in seconds, page by page, from now.
  virtual void Write(const char* text, float duration);
  // The next page, or the end of the text.
  virtual void NextPage();

  // State, for whoever watches the line.
  bool IsShowing() const { return m_showing; }
  int GetPageCount() const { return m_pages; }
  // Bytes of the text taken, page ends included.
  int GetLength() const { return m_length; }
  float GetPageDuration() const { return m_pageDuration; }
  float GetEndTime() const { return m_endTime; }
  float GetNextPageTime() const { return m_nextPageTime; }
  s32 GetMargin() const { return m_margin; }
  u32 GetTargetRef() const { return m_targetRef; }
  u32 GetRequesterRef() const { return m_requesterRef; }
  u32 GetShadowRef() const { return m_shadowRef; }
  bool IsLayoutAware() const { return m_layoutAware; }
  // The page being shown (the working buffer from the read position).
  const char* GetPage() const { return m_text + m_readPos; }

 private:
  ZCHAROBJ* Target();
  ZCHAROBJ* Shadow();
  // Copies the text into the working buffer, cut at a whole character, line breaks made blanks.
  void TakeText(const char* text);
  // The line's place in the scene, laid out in LayoutHeight rows; kept once the scene gives it.
  void TakeScenePlace(const ZVec3& place);
  // Places the line and its shadow for this window's size and layout and scales their letters;
  // answers the line's left edge in pixels.
  float PlaceInWindow(ZCHAROBJ* line);
  // Puts line breaks where a line grows past the width.
  void WrapLines(float width);
  // Every second line break ends a page.
  void SplitPages();
  void TimePages(float duration, float now);
  // The target and the shadow show the page (or are hidden for null).
  void ShowPage(const char* page);

  u16 m_msgWrite;
  u16 m_msgSayDialog;
  u16 m_msgHide;
  u16 m_msgExternal;
  float m_nextPageTime = 0.0f;
  float m_pageDuration = 0.0f;
  float m_endTime = 0.0f;
  char m_text[TextCapacity] = {};
  int m_length = 0;
  int m_readPos = 0;
  int m_pages = 0;
  s32 m_margin = 0;
  bool m_showing = false;
  u32 m_targetRef = 0;
  u32 m_requesterRef = 0;
  u32 m_shadowRef = 0;
  bool m_layoutAware = false;
  ZVec3 m_scenePlace = {0.0f, 0.0f, 0.0f};
  bool m_hasScenePlace = false;
};
