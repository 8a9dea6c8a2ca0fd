// The sound-source object: a standard object that places a sound source in the scene. It owns one
// sound object of the sound module, named by its sound id and looked up on every use (a record the
// module freed is never touched), and plays its sound while it is active. The record's owner is the
// object itself, so the module places the sound at the object each frame; when a sound with the
// delete flag ends, the module deletes the object. The id becomes the object's handle when it is
// registered at pre-initialisation; saved games keep the handle and find the record by it again.
#pragma once

#include "engine/geomsbase/zstdobj.h"

struct ZSoundObject;

enum : u32 { GEOMTYPE_ZSNDOBJ = 0x200012 };

class ZSNDOBJ : public ZSTDOBJ {
 public:
  // Source types of the properties run from 0 to this - 1; the record holds type + 1.
  static constexpr s32 SourceTypeCount = 10;

  ZSNDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // The record loses its owner and goes back to the sound module with its resources.
  ~ZSNDOBJ() override;

  // A box twice the minimum distance while the debug display is on, else none.
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  // Then the record is found again by its handle.
  bool Load(ZLoadGame* reader) override;
  // Starts or stops the source.
  void OnActiveChanged(bool active) override;
  int GetCollisionKey() override { return -1; }
  bool IsExcludedFromBounds() override { return true; }
  // The geom's switch, without the standard object's.
  void SetDebugBit8(bool on) override { ZGEOM::SetDebugBit8(on); }
  // Registers the record with the database and starts it; an object without a record deletes
  // itself.
  void PreInit() override;
  // "DeleteSound" fades a playing source out (or removes it), "ActivateSound" and "DeactivateSound"
  // start and stop it.
  void* OnMessage(u32 message, uword data) override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  void DebugDump(int indent, int level) override;

  virtual void ClearNodeFlags(uword a, uword b);
  // The record's pitch becomes the value (whole steps) and its pitch change the step to it.
  virtual void SetTimeValue(float value);
  virtual void SoundHookA(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
  virtual int SoundQueryA() { return 0; }
  virtual void SoundHookB(uword value) { (void)value; }
  virtual float GetTimeValue();

  // Used by routines and scripts. Start and Stop may delete the object (no sound module, or a
  // source that cannot start and is to be deleted then).
  void Start();
  void Stop();
  // Minimum distance in metres; the maximum follows from it and the volume.
  void SetRange(float distance);
  void SetBoundsSize(float size);

  // The object's sound record; null without a sound module or once the module freed it.
  ZSoundObject* GetRecord() const;
  // The sound id, given at registration; 0 before.
  u32 GetHandle() const { return m_handle; }
  bool IsPlaying() const { return m_playing; }

 private:
  void InitRecord(ZSoundObject* record);
  void ReadSourceProperties(DBLK* block, ZSoundObject* record);
  void RequestDelete();

  u32 m_soundId = 0;  // the record's id from its allocation on
  u32 m_handle = 0;
  bool m_playing = false;
};
