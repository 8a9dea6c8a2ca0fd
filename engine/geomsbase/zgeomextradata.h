// What a geom carries beyond its name and node, made on first use: the routines and class call
// attached to it, its event mask and class timer, its property chunk, its named timed entries, its
// persistent flags and its attached script.
#pragma once

#include "engine/zstdlib/ztypes.h"

class Process_t;
class REFTAB;
class SkeinHostDataExchange_t;
class ZGEOM;

// The class call that runs the geom's class timer: its memory handle (0 while none) and the geom.
struct ZGeomEventTimer {
  REF handle;
  ZGEOM* geom;
};

// The compiled script a geom carries: its process once started, the script's name (engine memory)
// and the values handed to it when it starts.
struct ZGeomScriptInfo {
  Process_t* process;
  char* name;
  SkeinHostDataExchange_t* exchange;
};

struct ZGeomScript {
  ZGeomScriptInfo* info;
};

// Persistent flag bits.
enum : u32 { GEOMEXTRA_FLAG = 0x1 };

class ZGeomExtraData {
 public:
  ZGeomExtraData() = default;
  ZGeomExtraData(const ZGeomExtraData&) = delete;
  ZGeomExtraData& operator=(const ZGeomExtraData&) = delete;
  virtual ~ZGeomExtraData() = default;

  // OR of the masks of every routine and class call registered on the geom.
  u32 eventMask = 0;
  // Memory handles of the attached routines and class call, in attachment order.
  REFTAB* eventTable = nullptr;
  // The geom's class properties; shared between duplicates.
  u8* propertyChunk = nullptr;
  ZGeomEventTimer* eventTimer = nullptr;
  REFTAB* namedEntries = nullptr;
  // Saved with the geom.
  u32 persistentFlags = 0;
  ZGeomScript* script = nullptr;
};
