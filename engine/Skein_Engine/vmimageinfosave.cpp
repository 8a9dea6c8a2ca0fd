// The objects a process's data segment holds in its global words, as a save game keeps them: each
// word is written as the index of its object in the save's object table and restored from the
// object the table re-created. The words themselves are saved as 0: a handle names nothing in
// another run.
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/serialinfo.h"

namespace {

constexpr s32 NoObject = -1;

OpaqueType_t* ObjectAt(Process_t* process, u32 offset) {
  u32 handle = 0;
  memcpy(&handle, process->GetDataSegment() + offset, 4);
  return OpaqueType_t::FromHandle(handle);
}

}  // namespace

void VMImageInfo_t::PrepareGlobalObjects(Process_t* process, OpaqueObjectSerialBuffer_t* buffer) {
  for (u32 offset : GlobalObjectOffsets(process->GetDataSegmentSize())) {
    if (OpaqueType_t* object = ObjectAt(process, offset)) buffer->RegisterObject(object);
  }
}

void VMImageInfo_t::SaveGlobalObjects(Process_t* process, SerialInfo_t* stream,
                                      OpaqueObjectSerialBuffer_t* buffer) {
  for (u32 offset : GlobalObjectOffsets(process->GetDataSegmentSize())) {
    OpaqueType_t* object = ObjectAt(process, offset);
    stream->WriteInt(object ? buffer->FindObject(object) : NoObject);
  }
}

void VMImageInfo_t::LoadGlobalObjects(Process_t* process, SerialInfo_t* stream,
                                      OpaqueObjectSerialBuffer_t* buffer) {
  for (u32 offset : GlobalObjectOffsets(process->GetDataSegmentSize())) {
    s32 index = NoObject;
    stream->ReadInt(index);
    // The object's saved reference count already counts this word.
    OpaqueType_t* object = index == NoObject ? nullptr : buffer->GetObject(index);
    process->WriteDataWord(offset, object ? object->GetHandle() : 0);
  }
}

void VMImageInfo_t::ClearGlobalObjectWords(u8* segment, u32 size) {
  for (u32 offset : GlobalObjectOffsets(size)) memset(segment + offset, 0, 4);
}
