#include "engine/Skein_Engine/zscriptdll.h"

ZScriptDll::ZScriptDll() {}

ZScriptDll::~ZScriptDll() {}

void ZScriptDll::Init() { RegisterBuiltinTypes(); }

void ZScriptDll::Shutdown() { m_scheduler = nullptr; }
