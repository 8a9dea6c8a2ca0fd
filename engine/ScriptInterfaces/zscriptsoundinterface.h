// The script interface "Sound_If": direct control of single sounds of the sound module. Scripts
// find a wave in the bank, play a bank sound as background sound, stop it, ask how long it still
// plays, change its volume, looping and mode, and ask to be told when it stops.
//
// One global instance is shared by every script and keeps no state of its own. Sounds reach
// scripts as two kinds of integer: bank offsets (FindWave, level data) and sound ids
// (PlayAmbientSound). An id is looked up anew on every call, so a script may keep it after the
// sound ended: the calls then find no record and do nothing. Without a sound module nothing plays
// and every query answers 0.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

struct ZSoundObject;

class ZScriptSoundInterface_t : public ZScriptGlobalInterface<ZScriptSoundInterface_t> {
 public:
  static constexpr u32 MethodCapacity = 50;

  // The class's method array is filled on first use.
  ZScriptSoundInterface_t();
  // Load constructor: the saved reference count.
  ZScriptSoundInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the 8 methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  // Only the class's own methods: the base's "referenceCount" is not offered.
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Sound_If"; }

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  void FindWave(ScriptCall& c);
  void PlayAmbientSound(ScriptCall& c);
  void StopSound(ScriptCall& c);
  void GetTimeLeft(ScriptCall& c);
  void SetVolume(ScriptCall& c);
  void SetLooping(ScriptCall& c);
  void NotifyOnStop(ScriptCall& c);
  void SetSoundMode(ScriptCall& c);

  // The live record of a sound id; null without a sound module, for 0 and for a sound that ended.
  static ZSoundObject* RecordOf(s32 soundId);
};
