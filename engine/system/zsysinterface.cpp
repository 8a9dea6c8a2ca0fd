#include "engine/system/zsysinterface.h"

ZSysInterface* SysInterface = nullptr;
ZScriptDll* ScriptEngine = nullptr;
ScriptInterfaceModule* ScriptInterfaces = nullptr;

ZSysInterface::ZSysInterface() { SysInterface = this; }

ZSysInterface::~ZSysInterface() {
  if (SysInterface == this) SysInterface = nullptr;
}

bool ZSysInterface::GetOption(const char*, zstring*) { return false; }

ZSysInterfacePack::ZSysInterfacePack() {}

void ZSysInterface::SeedRandom(u32 seed, const char*, int) {
  m_randomSeed = seed;
  m_seeded = true;
}

s32 ZSysInterface::Random(const char*, int) {
  m_randomSeed = m_randomSeed * 69069u + 1u;
  return (s32(m_randomSeed) >> 8) & 0x7FFF;
}

float ZSysInterface::RandomFloat(const char* file, int line) { return float(Random(file, line)) * 3.0518509e-05f; }

float ZSysInterface::RandomFloatSigned(const char* file, int line) {
  return float(Random(file, line) - 16384) * (1.0f / 16384.0f);
}
