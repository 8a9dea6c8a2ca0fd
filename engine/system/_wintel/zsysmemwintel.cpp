#include "engine/system/_wintel/zsysmemwintel.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/zregionheap.h"
#include "engine/zstdlib/zstring.h"

namespace {

u32 LoadGuard(const void* at) {
  u32 value;
  memcpy(&value, at, sizeof value);
  return value;
}

// Copies the source-file text of a header whose words may be damaged: through the kernel, so a
// wild pointer reads as "not readable" instead of faulting.
bool CopyReadableText(const char* text, char* out, size_t capacity) {
  if (!text) return false;
  iovec local = {out, capacity - 1};
  iovec remote = {const_cast<char*>(text), capacity - 1};
  ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n < 8) return false;
  out[n] = 0;
  return true;
}

}  // namespace

ZSysMemWintel::ZSysMemWintel(void* memory, intptr_t size, u32 readoutItemSize) {
  // The heap object comes straight from the C heap. Until it exists this system hands out
  // nothing (and nothing allocates in between).
  void* place = malloc(sizeof(ZMalloc));
  if (!place) return;
  m_heap = new (place) ZMalloc(memory, size, readoutItemSize);
  m_heap->SetReclaimer([](void* self) { static_cast<ZSysMemWintel*>(self)->ReleaseParkedUnlocked(); }, this);
  CreateRefTable();
  m_initialised = 1;
}

ZSysMemWintel::~ZSysMemWintel() {
  ReleaseRefTable();
  for (TrackedHeader* t = m_trackedHead; t; t = t->next) CheckBlock(t);
  while (m_simpleDepth) PopSimpleAllocator();
  FreeAreas();
  if (m_heap) ReportUnfreed();
  std::lock_guard<std::recursive_mutex> lock(CriticalSection());
  if (SysMem == this) SysMem = nullptr;
  if (!m_heap) return;
  ReleaseParkedUnlocked();
  m_heap->SetReclaimer(nullptr, nullptr);
  // Blocks still live keep their heap alive after this object is gone; they can be freed later.
  RetireHeap(m_heap);
  m_heap = nullptr;
}

void ZSysMemWintel::ReportUnfreed() {
  if (size_t inUse = m_heap->BytesInUse()) ZLOG("WARNING: At Exit %zu bytes was not freed", inUse);
}

void ZSysMemWintel::Lock() { CriticalSection().lock(); }

void ZSysMemWintel::Unlock() { CriticalSection().unlock(); }

// ---- tracked blocks

void* ZSysMemWintel::AllocTracked(size_t size) {
  CriticalScope lock;
  u8* data = static_cast<u8*>(AllocBlock(size, sizeof(TrackedHeader), sizeof(u32), Tracked));
  if (!data) return nullptr;
  TrackedHeader* t = TrackedOf(data);
  t->file = nullptr;
  t->line = 0;
  t->next = nullptr;
  t->prev = m_trackedTail;
  if (m_trackedTail) {
    m_trackedTail->next = t;
    m_trackedTail->block.check = CheckWord(m_trackedTail);
  } else {
    m_trackedHead = t;
  }
  m_trackedTail = t;
  memset(data, FreshFill, size);
  const u32 guard = GuardWord;
  memcpy(data + size, &guard, sizeof guard);
  t->block.check = CheckWord(t);
  return data;
}

void* ZSysMemWintel::SetBlockSource(void* block, const char* file, int line) {
  CriticalScope lock;
  if (!IsOwnBlock(block) || !(HeaderOf(block)->size & Tracked)) return block;
  TrackedHeader* t = TrackedOf(block);
  // The copy lives on the C heap and goes with the block.
  free(t->file);
  t->file = file ? strdup(FileNamePart(file)) : nullptr;
  t->line = uword(line);
  t->block.check = CheckWord(t);
  return block;
}

void ZSysMemWintel::PrintBlock(const char* prefix, TrackedHeader* t) {
  char file[64];
  // A header that fails its check may hold a wild file pointer.
  bool intact = t->block.check == CheckWord(t);
  const char* shown = "[invalid file]";
  if (t->file && intact) {
    shown = t->file;
  } else if (CopyReadableText(t->file, file, sizeof file)) {
    shown = file;
  }
  ZLOG("%sFile:%-12s Line:%4d, Links: %3d, Size:%6d", prefix, shown, int(t->line), int(t->block.links),
       int(t->block.size & SizeMask));
}

bool ZSysMemWintel::CheckBlock(TrackedHeader* t) {
  bool failed = false;
  if (t->block.check != CheckWord(t)) {
    PrintBlock("Memory underrun for ", t);
    Z_FAIL("the block's check word is intact");
    failed = true;
  }
  const u8* data = reinterpret_cast<const u8*>(t + 1);
  if (LoadGuard(data + (t->block.size & SizeMask)) != GuardWord) {
    PrintBlock("Memory overrun for ", t);
    Z_FAIL("the guard word after the block is intact");
    failed = true;
  }
  return failed;
}

void ZSysMemWintel::CheckAll() {
  for (TrackedHeader* t = m_trackedHead; t; t = t->next) CheckBlock(t);
  if (m_heap) ReportUnfreed();
}

int ZSysMemWintel::FreeAllTracked() {
  while (TrackedHeader* t = m_trackedHead) {
    // A shared block would only lose a link and stay at the head for ever.
    t->block.links = 1;
    t->block.check = CheckWord(t);
    Free(t + 1);
  }
  return 0;
}

// ---- links and copy-on-write

bool ZSysMemWintel::LinkTarget(void* block) {
  if (!block || FindSimpleAllocator(block)) return false;
  // Blocks of the scene's image are not the memory system's to link.
  if (!Z_CHECK(!InSceneImage(block))) return false;
  return IsOwnBlock(block);
}

void ZSysMemWintel::AddLink(void* block) {
  if (!LinkTarget(block)) return;
  ++HeaderOf(block)->links;
  UpdateCheck(block);
}

bool ZSysMemWintel::ReleaseLink(void* block) {
  if (!LinkTarget(block)) return false;
  BlockHeader* h = HeaderOf(block);
  if (--h->links < 0) ZLOG("Nr links less than zero\n");
  UpdateCheck(block);
  return h->links == 0;
}

bool ZSysMemWintel::IsShared(void* block) { return LinkTarget(block) && HeaderOf(block)->links != 1; }

void ZSysMemWintel::CopyOnWrite(void** block, bool tracked, const char* file, int line) {
  void* old = *block;
  if (!Z_CHECK(!InSceneImage(old))) return;
  if (!old || !IsOwnBlock(old) || HeaderOf(old)->links == 1) return;
  size_t size = HeaderOf(old)->size & SizeMask;
  void* copy = tracked ? SetBlockSource(AllocTracked(size), file, line) : Alloc(size);
  if (!copy) return;
  memcpy(copy, old, size);
  *block = copy;
  --HeaderOf(old)->links;
  UpdateCheck(old);
}

void ZSysMemWintel::MakeUnique(void** block) { CopyOnWrite(block, false, nullptr, 0); }

void ZSysMemWintel::MakeUniqueTracked(void** block, const char* file, int line) {
  CopyOnWrite(block, true, file, line);
}

void ZSysMemWintel::SwapRefs(void* a, void* b) {
  REF refA = RefOf(a);
  REF refB = RefOf(b);
  NoteHandleChange();
  if (m_refTable && m_refAlloc) {
    if (refA) m_refTable[m_refAlloc->GetSlot(refA)] = uword(b);
    if (refB) m_refTable[m_refAlloc->GetSlot(refB)] = uword(a);
  }
  if (IsOwnBlock(a)) HeaderOf(a)->ref = refB;
  if (IsOwnBlock(b)) HeaderOf(b)->ref = refA;
  if (IsOwnBlock(a)) UpdateCheck(a);
  if (IsOwnBlock(b)) UpdateCheck(b);
}

// ---- heap reports

void ZSysMemWintel::PrintPoolUsage() {
  if (!m_heap) return;
  ReleaseParked();
  m_heap->PrintPoolUsage();
}

u32* ZSysMemWintel::GetReadout() { return m_heap ? m_heap->GetReadout() : nullptr; }

int ZSysMemWintel::SetAllocFromTop(int on) {
  if (!m_heap) return 0;
  // Blocks carved from the top do not park; those parked before would be handed out out of order.
  if (on < 0) ReleaseParked();
  return m_heap->SetAllocFromTop(on);
}
