// The factory of one opaque type, registered with the type in the run-time type library.
#pragma once

#include "engine/zstdlib/ztypes.h"

class OpaqueObjectSerialBuffer_t;
class OpaqueType_t;
class SerialInfo_t;

class OpaqueFactory_t {
 public:
  virtual ~OpaqueFactory_t() = default;
  // A new object with count 1. The datum is the type's creation value (an initial text for strings,
  // the number of fields for records).
  virtual OpaqueType_t* Create(const char* typeName, uword datum) = 0;
  virtual void ReleaseObject(OpaqueType_t* object) = 0;
  // Serial size of the type's method table.
  virtual s32 GetMethodTableSize(const char* typeName) = 0;
  virtual void WriteMethodTable(const char* typeName, SerialInfo_t* stream) = 0;
  virtual void ReadMethodTable(const char* typeName, SerialInfo_t* stream) = 0;
  // An object re-created from its saved form.
  virtual OpaqueType_t* CreateFromStream(const char* typeName, SerialInfo_t* stream,
                                         OpaqueObjectSerialBuffer_t* buffer) = 0;
};

// The method-table serial form shared by every factory: a temporary object's method list (its own
// methods, then its bases'), as a 32-bit count and per method its index, name and two signatures.
// The size answered is 4 more than the form takes.
s32 GetMethodTableSizeOf(OpaqueFactory_t* factory, const char* typeName);
void WriteMethodTableOf(OpaqueFactory_t* factory, const char* typeName, SerialInfo_t* stream);
