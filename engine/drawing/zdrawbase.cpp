#include "engine/drawing/zdrawbase.h"

#include "engine/zstdlib/zmalloc.h"

void ZDrawBase::Release() { m_active = false; }

void* ZDrawBase::Alloc(u32 size) { return EngineAlloc(size); }

void ZDrawBase::Free(void* block) { EngineFree(block); }
