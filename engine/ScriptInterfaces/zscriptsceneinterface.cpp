/*
 * Serves script calls about the scene: its named values, requests to change scenes, and searches
 * for objects, their names and relatives. A call reaches CallMethod with an index, the shared
 * method array runs that row of s_methodDefs, and the method reads its arguments and writes its
 * answer through the ScriptCall. Named values go through SceneValues, which may be null; objects
 * travel as 32-bit references that GeomArgument resolves. When the store, the name or the object
 * is missing, readers answer a default such as 0, false or "<NONAME>", and setters do nothing.
 */
#include "engine/ScriptInterfaces/zscriptsceneinterface.h"

#include <cinttypes>
#include <cstdio>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZScriptSceneInterface_t::s_methodDefs[] = {
    {"AddSceneInt", ScriptMethod<&ZScriptSceneInterface_t::AddSceneInt>},                              // 0
    {"GetSceneInt", ScriptMethod<&ZScriptSceneInterface_t::GetSceneInt>},                              // 1
    {"GetSceneInt", ScriptMethod<&ZScriptSceneInterface_t::GetSceneInt>},                              // 2
    {"GetSceneString", ScriptMethod<&ZScriptSceneInterface_t::GetSceneString>},                        // 3
    {"GetSceneFloat", ScriptMethod<&ZScriptSceneInterface_t::GetSceneFloat>},                          // 4
    {"GetSceneBool", ScriptMethod<&ZScriptSceneInterface_t::GetSceneBool>},                            // 5
    {"SetSceneInt", ScriptMethod<&ZScriptSceneInterface_t::SetSceneInt>},                              // 6
    {"SetSceneInt", ScriptMethod<&ZScriptSceneInterface_t::SetSceneInt>},                              // 7
    {"SetSceneString", ScriptMethod<&ZScriptSceneInterface_t::SetSceneString>},                        // 8
    {"SetSceneFloat", ScriptMethod<&ZScriptSceneInterface_t::SetSceneFloat>},                          // 9
    {"SetSceneBool", ScriptMethod<&ZScriptSceneInterface_t::SetSceneBool>},                            // 10
    {"ExchangeSceneBool", ScriptMethod<&ZScriptSceneInterface_t::ExchangeSceneBool>},                  // 11
    {"QueuePushScene", ScriptMethod<&ZScriptSceneInterface_t::QueuePushScene>},                        // 12
    {"QueuePopScene", ScriptMethod<&ZScriptSceneInterface_t::QueuePopScene>},                          // 13
    {"FindTrackLinkObject", ScriptMethod<&ZScriptSceneInterface_t::FindTrackLinkObject>},              // 14
    {"GetObjectParent", ScriptMethod<&ZScriptSceneInterface_t::GetObjectParent>},                      // 15
    {"GetObjectOwner", ScriptMethod<&ZScriptSceneInterface_t::GetObjectOwner>},                        // 16
    {"GetObjectName", ScriptMethod<&ZScriptSceneInterface_t::GetObjectName>},                          // 17
    {"GetObjectParentName", ScriptMethod<&ZScriptSceneInterface_t::GetObjectParentName>},              // 18
    {"GetObjectPathName", ScriptMethod<&ZScriptSceneInterface_t::GetObjectPathName>},                  // 19
    {"FindObject", ScriptMethod<&ZScriptSceneInterface_t::FindObject>},                                // 20
    {"FindLocation", ScriptMethod<&ZScriptSceneInterface_t::FindLocation>},                            // 21
    {"getDistanceBetweenObjects", ScriptMethod<&ZScriptSceneInterface_t::getDistanceBetweenObjects>},  // 22
    {"GetDistanceToPoint", ScriptMethod<&ZScriptSceneInterface_t::GetDistanceToPoint>},                // 23
    {"SetPosDirFromObject", ScriptMethod<&ZScriptSceneInterface_t::SetPosDirFromObject>},              // 24
    {"SetPosDirFromObjectPivot", ScriptMethod<&ZScriptSceneInterface_t::SetPosDirFromObjectPivot>},    // 25
    {"GetObjectPos", ScriptMethod<&ZScriptSceneInterface_t::GetObjectPos>},                            // 26
    {"GetObjectRelPos", ScriptMethod<&ZScriptSceneInterface_t::GetObjectRelPos>},                      // 27
    {"GetLinkPos", ScriptMethod<&ZScriptSceneInterface_t::GetLinkPos>},                                // 28
    {"GetObjectFacing", ScriptMethod<&ZScriptSceneInterface_t::GetObjectFacing>},                      // 29
    {"HideObject", ScriptMethod<&ZScriptSceneInterface_t::HideObject>},                                // 30
    {"HideRecursive", ScriptMethod<&ZScriptSceneInterface_t::HideRecursive>},                          // 31
    {"UnhideObject", ScriptMethod<&ZScriptSceneInterface_t::UnhideObject>},                            // 32
    {"UnhideRecursive", ScriptMethod<&ZScriptSceneInterface_t::UnhideRecursive>},                      // 33
    {"MakeObjectActive", ScriptMethod<&ZScriptSceneInterface_t::MakeObjectActive>},                    // 34
    {"MakeObjectInactive", ScriptMethod<&ZScriptSceneInterface_t::MakeObjectInactive>},                // 35
    {"GetObjectActive", ScriptMethod<&ZScriptSceneInterface_t::GetObjectActive>},                      // 36
    {"SendMessageToObject", ScriptMethod<&ZScriptSceneInterface_t::SendMessageToObject>},              // 37
    {"FindBestRoom", ScriptMethod<&ZScriptSceneInterface_t::FindBestRoom>},                            // 38
    {"AttachToGroup", ScriptMethod<&ZScriptSceneInterface_t::AttachToGroup>},                          // 39
    {"MakeObjectDynamic", ScriptMethod<&ZScriptSceneInterface_t::MakeObjectDynamic>},                  // 40
    {"MakeObjectStatic", ScriptMethod<&ZScriptSceneInterface_t::MakeObjectStatic>},                    // 41
    {"RefToInt", ScriptMethod<&ZScriptSceneInterface_t::RefToInt>},                                    // 42
};

ScriptInterfaceMethods& ZScriptSceneInterface_t::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZScriptSceneInterface_t");
  return methods;
}

ZScriptSceneInterface_t::ZScriptSceneInterface_t() { Methods().Ensure(this); }

ZScriptSceneInterface_t::ZScriptSceneInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  Methods().Ensure(this);
}

void ZScriptSceneInterface_t::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void ZScriptSceneInterface_t::RegisterMethods(OpaqueMethodList_t* list) {
  // Two names appear twice in the table, in rows 1 and 2 and in rows 6 and 7, so a row is
  // identified by its index and not by its name. There are 43 rows, 0 to 42.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

CCom* ZScriptSceneInterface_t::SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  // Asked for on each call instead of being kept, so no pointer to an earlier scene's store is
  // held here. Null without a database.
  return database ? database->GetSceneCom() : nullptr;
}

ZGEOM* ZScriptSceneInterface_t::GeomArgument(ScriptCall& c, u32 i) { return ZGEOM::GeomOf(c.Payload(i)); }

// Scene values -------------------------------------------------------------------------------------
// A name that is no text (reported by the argument) reads as absent and stores nothing.

void ZScriptSceneInterface_t::AddSceneInt(ScriptCall& c) {
  const char* name = c.Text(0);
  s32 value = 0;
  if (CCom* values = SceneValues(); values && name) {
    values->GetLongValue(name, &value);
    // With 5 stored and 3 given, 8 is stored and 5 answered: the result is the value from before
    // the addition. The sum is made in u32 because signed overflow is undefined in C++; 2147483647
    // plus 1 wraps to -2147483648.
    values->SetLongTyped(name, s32(u32(value) + c.Payload(1)), COMTYPE_LONG);
  }
  c.SetInt(0, value);
}

void ZScriptSceneInterface_t::GetSceneInt(ScriptCall& c) {
  const char* name = c.Text(0);
  s32 value = 0;
  if (CCom* values = SceneValues(); values && name) values->GetLongValue(name, &value);
  c.SetInt(0, value);
}

void ZScriptSceneInterface_t::GetSceneString(ScriptCall& c) {
  const char* name = c.Text(0);
  CCom* values = SceneValues();
  // A name without a value gives an empty string.
  c.SetNewString(0, values && name ? values->GetText(name) : nullptr);
}

void ZScriptSceneInterface_t::GetSceneFloat(ScriptCall& c) {
  const char* name = c.Text(0);
  float value = 0.0f;
  if (CCom* values = SceneValues(); values && name) values->GetFloatValue(name, &value);
  c.SetFloat(0, value);
}

void ZScriptSceneInterface_t::GetSceneBool(ScriptCall& c) {
  const char* name = c.Text(0);
  bool value = false;
  if (CCom* values = SceneValues(); values && name) values->GetBool(name, &value);
  c.SetBool(0, value);
}

void ZScriptSceneInterface_t::SetSceneInt(ScriptCall& c) {
  const char* name = c.Text(0);
  // Each setter passes the type tag that belongs to its script type: COMTYPE_LONG here, and the
  // string, float and bool tags in the ones below.
  if (CCom* values = SceneValues(); values && name) values->SetLongTyped(name, c.Int(1), COMTYPE_LONG);
}

void ZScriptSceneInterface_t::SetSceneString(ScriptCall& c) {
  const char* name = c.Text(0);
  const char* text = c.Text(1);
  // The text must be present too: a second argument that is no text leaves the old value alone.
  if (CCom* values = SceneValues(); values && name && text) values->SetTextTyped(name, text, COMTYPE_STRING);
}

void ZScriptSceneInterface_t::SetSceneFloat(ScriptCall& c) {
  const char* name = c.Text(0);
  if (CCom* values = SceneValues(); values && name) values->SetFloatTyped(name, c.Float(1), COMTYPE_FLOAT);
}

void ZScriptSceneInterface_t::SetSceneBool(ScriptCall& c) {
  const char* name = c.Text(0);
  // Any non-zero integer counts as true, so 2 is stored as true.
  if (CCom* values = SceneValues(); values && name) values->SetBoolTyped(name, c.Int(1) != 0, COMTYPE_BOOL);
}

void ZScriptSceneInterface_t::ExchangeSceneBool(ScriptCall& c) {
  // The answer is the old value, not the new one: with true stored, exchanging in false stores
  // false and answers true.
  c.SetBool(0, ExchangeBool(c.Text(0), c.Int(1) != 0));
}

bool ZScriptSceneInterface_t::ExchangeBool(const char* name, bool value) {
  CCom* values = SceneValues();
  // False here means that nothing was exchanged, and the caller cannot tell it from an old value
  // of false.
  if (!values || !name) return false;
  bool before = false;
  values->GetBool(name, &before);
  values->SetBoolTyped(name, value ? 1 : 0, COMTYPE_BOOL);
  return before;
}

// Scene requests --------------------------------------------------------------------------------
// Carried out by the database at the end of the frame, never inside the script's call.

void ZScriptSceneInterface_t::QueuePushScene(ScriptCall& c) {
  const char* name = c.Text(0);
  // Without a database the request is dropped and nothing is logged.
  if (ZEngineDataBase* database = EngineDataBase()) database->PushSceneRequest(name);
}

void ZScriptSceneInterface_t::QueuePopScene(ScriptCall&) {
  if (ZEngineDataBase* database = EngineDataBase()) database->PopSceneRequest();
}

// Finding objects and their names -------------------------------------------------------------------

void ZScriptSceneInterface_t::FindTrackLinkObject(ScriptCall& c) {
  c.SetInt(0, 0);
  const char* name = c.Text(0);
  ZROOM* root = SceneRoot();
  // This is the same "TrackLinkObjects" object that Item_If's AddToTrackLinks sends its additions
  // to. The cast gives null for an object that is not a ZLIST, and that null is carried on to
  // table.
  ZLIST* list = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  REFTAB* table = list ? list->GetMemberTable() : nullptr;
  if (!table || !name) return;
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    u32 ref = u32(record[0]);
    ZGEOM* entry = ZGEOM::GeomOf(ref);
    // References in the list that resolve to no geom are skipped, so one such entry does not end
    // the search.
    if (!entry) continue;
    ZGEOM* parent = entry->GetParent();
    const char* parentName = parent ? parent->GetShownName() : "<NONAME>";
    // The name compared is the parent's, yet the answer is the entry's own reference: for entry 40
    // below "Crate", asking for "crate" gives 40. The first match ends the loop, and an entry
    // without a parent answers to "<NONAME>".
    if (StrCmpNoCase(parentName, name) == 0) {
      c.SetInt(0, s32(ref));
      return;
    }
  }
}

void ZScriptSceneInterface_t::GetObjectParent(ScriptCall& c) {
  ZGEOM* geom = GeomArgument(c, 0);
  // A reference that names nothing and an object without a parent both go on as null, so the
  // script cannot tell the two apart.
  c.SetInt(0, s32(ZGEOM::RefOf(geom ? geom->GetParent() : nullptr)));
}

void ZScriptSceneInterface_t::GetObjectOwner(ScriptCall& c) {
  ZGEOM* geom = GeomArgument(c, 0);
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  // The owner is asked of the object's node, not taken from the parent as in GetObjectParent. A
  // missing object or node goes on as null.
  c.SetInt(0, s32(ZGEOM::RefOf(node ? node->GetOwner(true) : nullptr)));
}

void ZScriptSceneInterface_t::SetNameResult(ScriptCall& c, ZGEOM* geom) {
  // Null stands for an unknown object in GetObjectName, and for an unknown object or a missing
  // parent in GetObjectParentName; the script reads "<NONAME>" for each.
  c.SetNewString(0, geom ? geom->GetShownName() : "<NONAME>");
}

void ZScriptSceneInterface_t::GetObjectName(ScriptCall& c) { SetNameResult(c, GeomArgument(c, 0)); }

void ZScriptSceneInterface_t::GetObjectParentName(ScriptCall& c) {
  ZGEOM* geom = GeomArgument(c, 0);
  SetNameResult(c, geom ? geom->GetParent() : nullptr);
}

void ZScriptSceneInterface_t::GetObjectPathName(ScriptCall& c) {
  ZGEOM* geom = GeomArgument(c, 0);
  if (!geom) {
    char text[32];
    // A reference without an object is shown in hex, 255 as "<REF: 0x ff>". The longest text has 9
    // + 8 + 1 = 18 characters and a terminator, which fits the 32 bytes.
    snprintf(text, sizeof text, "<REF: 0x %" PRIx32 ">", c.Payload(0));
    c.SetNewString(0, text);
    return;
  }
  zstring path;
  geom->GetName(&path, true);
  c.SetNewString(0, path.c_str());
}

void ZScriptSceneInterface_t::FindObject(ScriptCall& c) {
  const char* path = c.Text(0);
  ZROOM* root = SceneRoot();
  // The search starts at the scene's root group. A miss logs nothing, unlike in FindLocation, so a
  // script can use this to ask whether an object exists.
  c.SetInt(0, s32(ZGEOM::RefOf(root && path ? root->FindChild(path) : nullptr)));
}

void ZScriptSceneInterface_t::FindLocation(ScriptCall& c) {
  c.SetInt(0, 0);
  const char* name = c.Text(0);
  ZGEOM* group = GeomArgument(c, 1);
  ZGEOM* found = nullptr;
  // The type test must come before the static_cast, which checks nothing itself. A bad group, a
  // name that is no text and a failed search all end in the one warning below.
  if (group && group->IsKindOf(GEOMTYPE_ZGROUP) && name) found = static_cast<ZGROUP*>(group)->FindChild(name);
  if (!found) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to find location %s", name ? name : "");
    return;
  }
  c.SetInt(0, s32(ZGEOM::RefOf(found)));
}

// The reference is passed through as a number without being resolved, so the call does not depend
// on the object still existing.
void ZScriptSceneInterface_t::RefToInt(ScriptCall& c) { c.SetInt(0, c.Int(0)); }
