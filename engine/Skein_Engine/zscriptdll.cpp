#include "engine/Skein_Engine/zscriptdll.h"

#include "engine/Skein_Shared/skeinhostdataexchange.h"

ZScriptDll::ZScriptDll() {}

ZScriptDll::~ZScriptDll() {}

void ZScriptDll::Init() { RegisterBuiltinTypes(); }

void ZScriptDll::Shutdown() { m_scheduler = nullptr; }

void ZScriptDll::ReleaseObject(SkeinHostDataExchange_t* object) { delete object; }
