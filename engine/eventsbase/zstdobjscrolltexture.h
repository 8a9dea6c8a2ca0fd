// The scroll-texture routine: makes one texture of its object's primitive scroll at a u and a v
// speed. The renderer does the scrolling from the speeds in the texture manager's entry; the routine
// looks the entry up once (one frame update), writes the speeds and then idles, and the start and
// stop messages ("MSG_StartAnimation", "MSG_StopAnimation") write the speeds or zeros again. A
// texture the primitive or the texture manager does not know leaves the routine idle until the next
// start message tries again. The properties come from the kept property section, read again when a
// saved game is loaded; the entry is never saved and is looked up again as the load ends.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

// The two scroll-speed words (u, v) of the texture manager's entry for the texture id; null when
// the renderer module has no texture manager or it has no entry for the id.
float* TextureScrollSpeeds(u32 textureId);

class ZSTDOBJ_ScrollTexture : public ZRoutineBase {
 public:
  // Kept characters of the texture name.
  static constexpr int MaxNameLength = 31;

  // Registers the start and stop messages.
  ZSTDOBJ_ScrollTexture();

  // Nothing: the kept section is read at Init and when a saved game is loaded.
  void ReadProperties(DBREAD* reader) override { (void)reader; }
  void OnInit() override;
  // The properties and the texture id of the other routine.
  void CopyFrom(ZEventBase* other) override;
  // Looks the texture entry up when none is known, writes the speeds, and stops the frame updates.
  void OnFrameUpdate() override;
  // Start: writes the speeds (or looks again); stop: writes zeros (or stops looking). Always 0.
  int OnMessage(u16 message, uword data) override;
  // Looks the texture entry up again and writes the speeds; the frame updates stay as loaded.
  void PostLoad(int pass) override;
  // Reads the properties again from the kept section.
  bool LoadState(ZLoadGame* reader) override;

  const char* GetTextureName() const { return m_textureName; }
  u32 GetTextureId() const { return m_textureId; }
  bool LooksUp() const { return (GetRegistrations() & EVENT_FRAME) != 0; }

 private:
  // The texture name, then u speed, v speed, u start, v start, u end, v end.
  void ReadKeptSection();
  // Finds the texture id by name in the owner's primitive and its entry, and writes the speeds
  // into it when there is one.
  void LookUpEntry();
  void WriteSpeeds(float u, float v);

  char m_textureName[MaxNameLength + 1] = {};
  float m_cleared[2] = {};
  float m_uSpeed = 0.0f;
  float m_vSpeed = 0.0f;
  float m_uStart = 0.0f;
  float m_uRange = 0.0f;
  float m_vStart = 0.0f;
  float m_vRange = 0.0f;
  u32 m_textureId = 0;
  float* m_scrollSpeeds = nullptr;  // the texture manager's entry; not saved
  u16 m_msgStart = 0;
  u16 m_msgStop = 0;
};
