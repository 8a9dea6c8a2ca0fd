// The named values a scene gives one script when the script is attached to a geom. The image cache
// binds a script's imports and reference globals from it.
#pragma once

#include "engine/zstdlib/ztypes.h"

class OpaqueFactory_t;
class OpaqueType_t;
class ZGEOM;

class SkeinHostDataExchange_t {
 public:
  SkeinHostDataExchange_t() = default;
  SkeinHostDataExchange_t(const SkeinHostDataExchange_t&) = delete;
  SkeinHostDataExchange_t& operator=(const SkeinHostDataExchange_t&) = delete;
  virtual ~SkeinHostDataExchange_t() = default;

  // Lookups of absent names answer 0, 0.0 or null without a report.
  virtual s32 FindInt(const char* name) = 0;
  virtual float FindFloat(const char* name) = 0;
  virtual const char* FindString(const char* name) = 0;
  virtual void UnsupportedLookup(uword first, uword second) = 0;
  // The reference object the maker (its Create) makes for a typed reference of the name.
  virtual OpaqueType_t* ResolveReference(const char* name, const char* requestedType,
                                         OpaqueFactory_t* maker) = 0;
  // The geom named by the first integer entry of the name; null when there is none.
  virtual ZGEOM* FindGeom(const char* name) = 0;
  virtual void AddReference(const char* name, u32 value, const char* typeName) = 0;
  virtual void AddString(const char* name, const char* text) = 0;
  virtual void AddFloat(const char* name, float value) = 0;
  virtual void AddInt(const char* name, s32 value) = 0;
};
