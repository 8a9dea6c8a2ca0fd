/*
 * Sizes and writes an opaque type's method table from the list that a short-lived object of the
 * type registers. Both functions gather that list in the same way, so size and table cover the
 * same methods.
 */
#include "engine/Skein_Shared/opaquefactory.h"

#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/serialinfo.h"

namespace {

// Fills the list from a temporary object of the type, which is handed back to the factory.
void ListMethods(OpaqueFactory_t* factory, const char* typeName, OpaqueMethodList_t* list) {
  OpaqueType_t* object = factory->Create(typeName, 0);
  // Without an object the list stays empty, giving a size of 8 and a written count of 0.
  if (!object) return;
  object->RegisterMethods(list);
  factory->ReleaseObject(object);
}

}  // namespace

s32 GetMethodTableSizeOf(OpaqueFactory_t* factory, const char* typeName) {
  OpaqueMethodList_t list(false);
  ListMethods(factory, typeName, &list);
  s32 size = 8;
  for (u32 i = 0; i < list.GetCount(); ++i) {
    const OpaqueMethodData_t& method = list.At(i);
    // The 5 is the index and the name's end byte. A method "Foo" with two empty signatures adds 3
    // + 5 + 9 + 9 = 26.
    size += method.name.length() + 5 + method.result.GetSerialSize() + method.arguments.GetSerialSize();
  }
  return size;
}

void WriteMethodTableOf(OpaqueFactory_t* factory, const char* typeName, SerialInfo_t* stream) {
  OpaqueMethodList_t list(false);
  ListMethods(factory, typeName, &list);
  stream->WriteUInt(list.GetCount());
  for (u32 i = 0; i < list.GetCount(); ++i) {
    const OpaqueMethodData_t& method = list.At(i);
    stream->WriteInt(method.index);
    stream->WriteCStr(method.name.c_str());
    method.result.Serialize(stream, 0);
    method.arguments.Serialize(stream, 0);
  }
}
