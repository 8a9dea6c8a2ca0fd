/*
 * Turns script calls into direct changes on the live records of playing sounds. FindWave supplies
 * a bank offset, PlayAmbientSound starts it and answers a sound id, and the remaining methods take
 * that id. RecordOf stands between the id and the record on each call, so no record pointer
 * outlives a method. Both constructors make sure the shared method table is filled, and CallMethod
 * then dispatches through it by index.
 */
#include "engine/ScriptInterfaces/zscriptsoundinterface.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZScriptSoundInterface_t::s_methodDefs[] = {
    {"FindWave", ScriptMethod<&ZScriptSoundInterface_t::FindWave>},                  // 0
    {"PlayAmbientSound", ScriptMethod<&ZScriptSoundInterface_t::PlayAmbientSound>},  // 1
    {"StopSound", ScriptMethod<&ZScriptSoundInterface_t::StopSound>},                // 2
    {"GetTimeLeft", ScriptMethod<&ZScriptSoundInterface_t::GetTimeLeft>},            // 3
    {"SetVolume", ScriptMethod<&ZScriptSoundInterface_t::SetVolume>},                // 4
    {"SetLooping", ScriptMethod<&ZScriptSoundInterface_t::SetLooping>},              // 5
    {"NotifyOnStop", ScriptMethod<&ZScriptSoundInterface_t::NotifyOnStop>},          // 6
    {"SetSoundMode", ScriptMethod<&ZScriptSoundInterface_t::SetSoundMode>},          // 7
};

ScriptInterfaceMethods& ZScriptSoundInterface_t::Methods() {
  // The function-local static is built on the first call, so it is ready however early an instance
  // is constructed.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZScriptSoundInterface_t");
  return methods;
}

ZScriptSoundInterface_t::ZScriptSoundInterface_t() { Methods().Ensure(this); }

ZScriptSoundInterface_t::ZScriptSoundInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void ZScriptSoundInterface_t::CallMethod(MethodCall_t* call) {
  // Dispatch answers false when it finds no method for the call's index, and that is then
  // reported.
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void ZScriptSoundInterface_t::RegisterMethods(OpaqueMethodList_t* list) {
  // The count comes from the table itself, so a row appended at the end is included. The total
  // must stay within MethodCapacity.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

ZSoundObject* ZScriptSoundInterface_t::RecordOf(s32 soundId) {
  ZEngineDataBase* database = EngineDataBase();
  // Id 0 means no sound and is turned away before the database is asked.
  return database && soundId ? database->GetSoundObject(u32(soundId)) : nullptr;
}

// Bank and playing ------------------------------------------------------------------------------

void ZScriptSoundInterface_t::FindWave(ScriptCall& c) {
  c.SetInt(0, 0);
  const char* pattern = c.Text(0);
  ZSoundDllBase* sound = EngineSoundModule();
  if (sound && pattern) c.SetInt(0, s32(sound->FindWave(pattern)));
}

void ZScriptSoundInterface_t::PlayAmbientSound(ScriptCall& c) {
  c.SetInt(0, 0);
  // The sound is started first and its record adjusted afterwards, because the record exists only
  // once there is an id. If no record is found, the script keeps the 0 set above.
  u32 soundId = SoundPlayOnce(u32(c.Int(0)));
  ZSoundObject* record = RecordOf(s32(soundId));
  if (!record) return;
  // A background sound: not placed in the world, heard in the music group, whose audibility the
  // next object pass checks again.
  record->type = SOUNDTYPE_MUSIC;
  record->group = SOUNDGROUP_MUSIC;
  record->flags |= SOUNDFLAG_GROUPCHECK;
  // The script's integer is converted without scaling, so 80 becomes 80.0.
  record->volume = float(c.Int(1));
  c.SetInt(0, s32(soundId));
}

void ZScriptSoundInterface_t::StopSound(ScriptCall& c) {
  ZSoundObject* record = RecordOf(c.Int(0));
  if (!record) return;
  // The sound is stopped while it still has its source, and only then is the source released. The
  // record is not touched after that.
  StopSoundSource(record);
  ReleaseSoundSource(record);
}

// The record of a sound -------------------------------------------------------------------------

void ZScriptSoundInterface_t::GetTimeLeft(ScriptCall& c) {
  c.SetFloat(0, 0.0f);
  s32 soundId = c.CheckedInt(0);
  // A sound that has ended has no record and keeps the 0 set above.
  if (ZSoundObject* record = RecordOf(soundId)) c.SetFloat(0, record->timeLeft);
}

void ZScriptSoundInterface_t::SetVolume(ScriptCall& c) {
  if (ZSoundObject* record = RecordOf(c.Int(0))) record->volume = float(c.Int(1));
}

void ZScriptSoundInterface_t::SetLooping(ScriptCall& c) {
  ZSoundObject* record = RecordOf(c.Int(0));
  if (!record) return;
  // Any nonzero argument turns looping on. Only this one bit changes, so the record's other flags
  // survive.
  if (c.Int(1))
    record->flags |= SOUNDFLAG_LOOPING;
  else
    record->flags &= ~SOUNDFLAG_LOOPING;
}

void ZScriptSoundInterface_t::NotifyOnStop(ScriptCall& c) {
  ZSoundObject* record = RecordOf(c.Int(0));
  ZGEOM* geom = ZGEOM::GeomOf(u32(c.Int(1)));
  // Both the sound and the object must exist. The record receives the object's reference, not a
  // pointer to it.
  if (record && geom) SetSoundSlotC(record, ZGEOM::RefOf(geom));
}

void ZScriptSoundInterface_t::SetSoundMode(ScriptCall& c) {
  // The module's audibility pass switches on this value (0-4); a start sets it to 2.
  if (ZSoundObject* record = RecordOf(c.Int(0))) record->priorityClass = c.Int(1);
}
