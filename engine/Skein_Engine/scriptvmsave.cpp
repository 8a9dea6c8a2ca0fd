// The processes' part of a save game: the version, one table of every object and name the records
// refer to, then one record per process in table order. Top-level processes are re-created from
// their image by name, threads from the process they belong to, which comes earlier in the table.
#include <algorithm>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptimagecache.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"

namespace {

bool IsSaveVersion(float version) {
  u32 bits;
  memcpy(&bits, &version, sizeof bits);
  float expected = ScriptVM_t::SaveVersion;
  u32 expectedBits;
  memcpy(&expectedBits, &expected, sizeof expectedBits);
  return bits == expectedBits;
}

}  // namespace

void ScriptVM_t::SaveProcesses(SerialInfo_t* stream) {
  OpaqueObjectSerialBuffer_t buffer(SaveObjectRoom);
  stream->WriteFloat(SaveVersion);
  std::vector<s32> names;
  for (Process_t* process : m_processes) {
    process->PrepareSave(&buffer);
    if (!process->GetParent())
      process->PrepareImportObjects(m_cache->ImportSymbols(process->GetImage()), &buffer);
    // A process is re-created from the script it was made of: its name, folders included.
    const char* name = m_cache->ImageScriptName(process->GetImage());
    names.push_back(buffer.FindOrAddTypeName(name ? name : ""));
  }
  // A refused preparation has been reported; the rest could not be read back in step.
  if (!buffer.Write(stream)) return;
  stream->WriteUInt(u32(m_processes.size()));
  for (size_t i = 0; i < m_processes.size(); ++i) {
    Process_t* process = m_processes[i];
    Process_t* parent = process->GetParent();
    stream->WriteUInt(u32(names[i]));
    if (!parent) {
      stream->WriteUInt(NoParent);
    } else {
      auto at = std::find(m_processes.begin(), m_processes.end(), parent);
      stream->WriteUInt(u32(at - m_processes.begin()));
      stream->WriteUInt(u32(process->GetState().id));
    }
    if (parent) {
      // A thread has no data segment and no imports of its own.
      process->SaveState(stream, &buffer);
    } else {
      const std::vector<PpoImportSymbol_t>& imports = m_cache->ImportSymbols(process->GetImage());
      process->SaveState(stream, &buffer, imports);
      process->SaveImportObjects(imports, stream, &buffer);
    }
  }
}

void ScriptVM_t::LoadProcesses(SerialInfo_t* stream) {
  float version = 0.0f;
  stream->ReadFloat(version);
  if (!Z_CHECK(IsSaveVersion(version))) return;
  OpaqueObjectSerialBuffer_t buffer(SaveObjectRoom);
  if (!Z_CHECK(buffer.Read(stream))) return;
  u32 count = 0;
  stream->ReadUInt(count);
  u32 first = GetProcessCount();
  for (u32 i = 0; i < count; ++i) {
    if (!LoadProcessRecord(stream, &buffer, first)) return;
  }
}

bool ScriptVM_t::LoadProcessRecord(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer, u32 first) {
  u32 nameIndex = 0, parentIndex = 0;
  stream->ReadUInt(nameIndex);
  stream->ReadUInt(parentIndex);
  Process_t* process = nullptr;
  if (s32(parentIndex) < 0) {
    const char* name = buffer->GetTypeNameAt(s32(nameIndex));
    Z_CHECK(name);
    // Imports are not bound again: the saved objects take their place. A script that cannot be
    // loaded has been reported.
    process = name ? CreateProcess(name, nullptr, false, nullptr) : nullptr;
  } else {
    u32 state = 0;
    stream->ReadUInt(state);
    Process_t* parent =
        u64(first) + parentIndex < m_processes.size() ? m_processes[first + parentIndex] : nullptr;
    Z_CHECK(parent);
    // The saved record holds the state the thread's handlers left; they do not run again.
    if (parent) process = new Process_t(parent, state, false);
    if (process) process->GetParent()->AddThread(process);
  }
  // Without the process the rest of the table cannot be read in step.
  if (!process) return false;
  process->SetVM(this);
  process->LoadState(stream, buffer);
  if (!process->GetParent())
    process->LoadImportObjects(m_cache->ImportSymbols(process->GetImage()), stream, buffer);
  m_processes.push_back(process);
  return true;
}
