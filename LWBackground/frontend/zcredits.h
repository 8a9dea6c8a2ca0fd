// The credits roll: a drawable object that rolls the localised text "CreditList" (section "All")
// up the screen through a CCreditsText, shown by a camera of its own, and stops the film its scene
// runs ("StopMovieCut" to the scene value "MovieControl") when the roll wraps from its last line
// back to the first. "Msg_Activate" starts the roll; with the auto-start flag, two updates without a
// drawing pass rewind the roll and the next drawing pass starts it.
//
// The text is split into lines at line feeds: a line led by a blank is a right-column line without
// that blank, any other (an empty one too) a left-column line. The roll keeps its own copy of the
// text, split in place; nothing of it is saved with the game. The camera is kept as a GeomRef.
#pragma once

#include <memory>

#include "LWBackground/ccreditstext.h"
#include "engine/geomsbase/zstdobj.h"

class ZCredits : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x20044D;
  // Empty lines before the text, so the roll starts on an empty screen.
  static constexpr int LeadingLines = 32;
  static constexpr int AutoStartUpdates = 2;

  ZCredits(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZCredits() override;

  // Row parent, font, camera (GeomRefs), auto-start flag.
  void ReadProperties(DBLK* block) override;
  // Builds the roll.
  void PreInit() override;
  // Shows the object through its camera and switches the per-frame update on.
  void PostInit() override;
  void FrameUpdate() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The pass of the camera the roll is attached to: the same drawing; nothing of its own besides.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  void* OnMessage(u32 message, uword data) override;

  // Builds the roll of the text anew; the copy is kept until the next build.
  void BuildLines(const char* text);
  // Adds the leading empty lines and the lines of the text to the roll; answers the copy of the
  // text the lines point into, which must outlive the roll.
  static std::unique_ptr<char[]> AddLines(CCreditsText* roll, const char* text);
  // The per-frame update on, the camera drawing, the roll started.
  void Start();

  CCreditsText* GetText() const { return m_text.get(); }
  bool IsStarted() const { return m_started; }
  u32 GetAutoStartCounter() const { return m_autoStartCounter; }

 private:
  // Starts an auto-started roll, draws it in the camera and stops the film once it has wrapped.
  void DrawPass(ZViewBase* view, ZCAMERA* camera);
  // "StopMovieCut" to the film of the scene, when there is one.
  void StopFilm();

  u32 m_rowParentRef = 0;
  u32 m_fontRef = 0;
  u32 m_cameraRef = 0;
  bool m_autoStart = false;
  std::unique_ptr<CCreditsText> m_text;
  std::unique_ptr<char[]> m_copy;
  bool m_started = false;
  u32 m_autoStartCounter = 0;
  u32 m_lastLine = 0;
};
