// The engine database's console commands, which inspect and steer the running scene, and the scene
// defines: the named values that level data gives the whole scene ("ZDefines").
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A console command of the database: running it hands its name and argument to the database.
class ZSceneConsoleCommand : public CConsoleCommand {
 public:
  // The database is only borrowed, so it must outlive the command.
  ZSceneConsoleCommand(const char* name, const char* help, ZEngineDataBase* database)
      : CConsoleCommand(name, help), m_database(database) {}
  // The result is dropped, so the console never learns whether the command was known.
  void Execute(const char* text) override { m_database->ExecuteConsoleCommand(0, GetName(), text); }

 private:
  ZEngineDataBase* m_database;
};

struct CommandText {
  const char* name;
  const char* help;
};

// A row's position is also the command's slot in m_consoleCommands. Rows and ConsoleCommandCount
// must change together: a missing row would register a command with a null name.
const CommandText Commands[ZEngineDataBase::ConsoleCommandCount] = {
    {"Cams", "Prints list of registered cameras"},
    {"KillScript", "Stops a script"},
    {"ReloadScripts", "Reloads and recompiles all scripts"},
    {"Reload", "Reloads current scene"},
    {"ScriptStatus", ""},
    {"Globals", "Prints list of all entries in global COM"},
    {"ZDefines", "Prints a list of all entries in scene COM"},
    {"Msg", ""},
    {"Hira", ""},
    {"Dir", "Prints the entire scene tree"},
    {"HiraClip", ""},
    {"DirClip", "Prints the entire CLIP tree"},
    {"Dump", ""},
    {"InfAmmo", "Gives Hero infinite ammo"},
    {"disableCUI", "Hides CUI"},
    {"enableCUI", "Unhides CUI"},
    {"dumptrees", "Dumps information about all the octrees and quadtrees"},
    {"dumpgeommem", "Dumps memory usage for each type of geom used in the scene"},
    {"dumpeventmem", "Dumps memory usage for each type of event used in the scene"},
    {"dumpframeupdate", "Dumps frame update list"},
    {"dumpusedresources", "Dumps used resources list"},
};

// The commands whose names are compared over their first ten characters only.
constexpr size_t ScriptCommandPrefix = 10;

}  // namespace

void ZEngineDataBase::RegisterConsoleCommands() {
  for (int i = 0; i < ConsoleCommandCount; ++i) {
    // A filled slot is left alone, so a second call neither leaks a command nor registers it
    // twice.
    if (m_consoleCommands[i]) continue;
    m_consoleCommands[i] = new ZSceneConsoleCommand(Commands[i].name, Commands[i].help, this);
    if (SysInterface) SysInterface->RegisterConsoleCommand(m_consoleCommands[i]);
  }
}

void ZEngineDataBase::UnregisterConsoleCommands() {
  for (CConsoleCommand*& command : m_consoleCommands) {
    if (!command) continue;
    // Unregistering comes before the delete, or the system interface could be left with a pointer
    // to a dead command. The slot is then cleared so that RegisterConsoleCommands can fill it
    // again.
    if (SysInterface) SysInterface->UnregisterConsoleCommand(command);
    delete command;
    command = nullptr;
  }
}

// Returns true just for Dir and DumpTrees. Other commands return false even when they did their
// work, so false does not mean the name was unknown.
bool ZEngineDataBase::ExecuteConsoleCommand(int, const char* name, const char* argument) {
  if (!name) return false;
  // Case is ignored, which is how the table's "dumptrees" reaches the "DumpTrees" branch.
  auto is = [name](const char* command) { return StrCmpNoCase(name, command) == 0; };
  bool dir = is("Dir");
  if (is("Cams")) {
    ListCameras();
  } else if (StrNCmpNoCase(name, "KillScript", ScriptCommandPrefix) == 0) {
    // atoi gives 0 for text that is not a number, so "abc", "0" and no argument at all lead to the
    // usage line.
    if (argument && atoi(argument) != 0) {
      SysCom->SetSource(ZSRC)->Printf("KillScript cmd not implemented yet");
      return false;
    }
    SysCom->SetSource(ZSRC)->Printf("Usage: KillScript int");
  } else if (StrNCmpNoCase(name, "ScriptStatus", ScriptCommandPrefix) == 0) {
    // Ten characters cover only "ScriptStat", so any name that begins with it arrives here.
    if (!ScriptEngine) {
      SysCom->SetSource(ZSRC)->Printf("Script Engine not running");
    } else {
      ScriptEngine->GetStatusText();
      for (const char* line = ScriptEngine->NextStatusLine(true); line;
           line = ScriptEngine->NextStatusLine(false))
        SysCom->SetSource(ZSRC)->Printf("%s", line);
    }
  } else if (is("Globals")) {
    GlobalCom.PrintStatus();
  } else if (is("ZDefines")) {
    m_sceneCom.PrintStatus();
  } else if (is("Msg")) {
    SysCom->SetSource(ZSRC)->Printf("PrintMsgList only works with DisablePack");
  } else if (is("Hira") || dir) {
    // Only Dir passes its argument on as the level; Hira, or Dir without an argument, uses 0.
    DumpTree(dir && argument ? atoi(argument) : 0);
  } else if (is("Dump") && argument) {
    // The argument is part of the branch condition, so a bare "Dump" falls through to the unknown
    // command message.
    if (ZRenderDraw* window = FirstRenderWindow()) window->SaveScreenshot(argument);
  } else if (is("Reload")) {
    PopSceneRequest();
    // The name is held in a local during the push, so the text passed in does not depend on
    // m_sceneName staying unchanged.
    zstring scene = m_sceneName;
    PushSceneRequest(scene.c_str());
  } else if (is("InfAmmo")) {
    m_cheatFlag = 1;
    SysCom->SetSource(ZSRC)->Printf("Infinte ammo added");
  } else if (is("XpressQuit")) {
    // The program ends through its normal shutdown at the end of this frame.
    if (!SysInterface) exit(0);
    SysInterface->ClearBusyFlag();
    SysInterface->RequestQuit();
  } else if (is("disableCUI") || is("enableCUI")) {
    SendCuiMessage(name);
  } else if (is("DumpTrees")) {
    SysCom->SetSource(ZSRC)->Printf("This function is disabled!");
    return true;
  } else if (is("DumpGeomMem")) {
    if (m_geomStore) m_geomStore->DumpGeomMemory();
  } else if (is("DumpEventMem")) {
    if (m_geomStore) m_geomStore->DumpEventMemory();
  } else if (is("DumpFrameUpdate")) {
    if (m_frameList) m_frameList->Dump();
  } else if (is("DumpUsedResources")) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: DumpUsedResources only works when ENABLE_RESOURCE_PROFILING is enabled!");
  } else {
    // pData shows the argument's pointer cut to 32 bits, not its text; a null argument prints 0.
    SysCom->SetSource(ZSRC)->Printf("Unknown pFunction :%s, pData:%d\n", name, s32(uword(argument)));
  }
  return dir;
}

namespace {

// The screen the cameras' view rectangles are laid on: the system's window size, or the render
// window's where the system has no window of its own.
void ScreenSize(ZRenderDraw* window, float* width, float* height) {
  // A null SysInterface also fails the cast, and then the window's size is used, so the window
  // must not be null.
  if (auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface)) {
    *width = float(system->GetWintelSettings().windowWidth);
    *height = float(system->GetWintelSettings().windowHeight);
  } else {
    *width = float(window->GetWidth());
    *height = float(window->GetHeight());
  }
}

}  // namespace

void ZEngineDataBase::ListCameras() {
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return;
  float width = 0.0f, height = 0.0f;
  ScreenSize(window, &width, &height);
  // The first zero ref ends the list. Root geoms that are not cameras are skipped but still
  // counted, which keeps i in step with GetRootGeomSort.
  for (int i = 0; u32 ref = window->GetRootGeom(i); ++i) {
    auto* camera = dynamic_cast<ZCAMERA*>(GeomFromRef(s32(ref)));
    if (!camera) continue;
    // The rectangle is in fractions of the screen: an x of 0.25 on a screen 640 wide prints as
    // 160.000.
    ZViewRect rect = camera->GetViewRect();
    // Cameras name no target geom.
    SysCom->SetSource(ZSRC)->Printf(
        "Camera %s %s %f [%.3f %.3f %.3f %.3f] Looking at %s", camera->IsRendering() ? "" : "(inactive)",
        camera->GetShownName(), double(window->GetRootGeomSort(i)), double(rect.x * width),
        double(rect.y * height), double(rect.w * width), double(rect.h * height), "unknown");
  }
}

void ZEngineDataBase::DumpTree(int level) {
  if (m_rootGroup) m_rootGroup->DebugDump(0, level);
}

void ZEngineDataBase::SendCuiMessage(const char* name) {
  // Stays 0 unless the scene defines supply a "CUI" value.
  s32 cui = 0;
  m_sceneCom.GetLongValue("CUI", &cui);
  // Chooses only the wording of the error. The message itself is registered under the command's
  // name, in the spelling the caller used.
  bool disable = StrCmpNoCase(name, "disableCUI") == 0;
  if (!m_rootGroup) {
    SysCom->SetSource(ZSRC)->Printf(disable ? "Cannot disable CUI - no root" : "Cannot enable CUI - no root");
    return;
  }
  m_rootGroup->SendMessageToRef(u32(cui), RegisterMessageName(name, 0, ZSRC), 0);
}

void ZEngineDataBase::AddComClient(CComClient* client) {
  if (!client) return;
  // The client is attached before either table lists it. RemoveComClient undoes the same three
  // steps, so a table added here must be added there too.
  client->Attach(3);
  m_sceneCom.AddClient(client);
  GlobalCom.AddClient(client);
}

void ZEngineDataBase::RemoveComClient(CComClient* client) {
  if (!client) return;
  client->Detach();
  m_sceneCom.RemoveClient(client);
  GlobalCom.RemoveClient(client);
}

// Scene defines ------------------------------------------------------------------------------------

namespace {

// The number of values of the array that begins at the block's cursor (one for a single value).
int ArrayLength(const DBLK& block) {
  // A separate reader does the counting, so the block's own cursor stays put and the values can
  // then be read from the same place.
  DBREAD reader(block);
  // The first value is counted before the loop: for three values the loop adds two.
  int count = 1;
  reader.Skip();
  // An element the reader cannot move past ends the array.
  for (const u8* at = reader.GetCursor(); reader.IsArrayElement(); at = reader.GetCursor()) {
    reader.Skip();
    if (reader.GetCursor() == at) break;
    ++count;
  }
  return count;
}

}  // namespace

// Names and block entries run in parallel, so each case must leave the cursor at the next entry or
// later names get the wrong values. The names text must be writable, as its commas are overwritten
// with terminators.
void ZEngineDataBase::ParseSceneDefines(char* names, void* block) {
  if (!names || !block) return;
  DBLK data(block);
  // An empty name ends the parse: "A,,B" sets only A.
  for (char* name = names; name && *name;) {
    char* comma = strchr(name, ',');
    if (comma) *comma = 0;
    int type = data.GetType();
    switch (type) {
      case DBLK_DOUBLE:
      case DBLK_FLOAT: {
        // Doubles and floats are both read as doubles and stored as floats, so a double loses
        // precision here.
        std::vector<double> values(size_t(ArrayLength(data)));
        data.GetDoubles(values.data(), int(values.size()));
        std::vector<float> floats(values.begin(), values.end());
        m_sceneCom.SetFloatArrayTyped(name, floats.data(), int(floats.size()), COMTYPE_FLOAT);
        break;
      }
      case DBLK_LONG: {
        std::vector<s32> values(size_t(ArrayLength(data)));
        data.GetInts(values.data(), int(values.size()));
        m_sceneCom.SetIntArrayTyped(name, values.data(), int(values.size()), COMTYPE_LONG);
        break;
      }
      case DBLK_STRING:
        m_sceneCom.SetTextTyped(name, data.GetString(), COMTYPE_STRING);
        break;
      case DBLK_FILE:
        m_sceneCom.SetTextTyped(name, data.GetString(), COMTYPE_FILE);
        break;
      case DBLK_NONE:
        // Ends the parse quietly; values already set remain.
        return;
      case DBLK_DATA:
      case DBLK_SCRIPT: {
        // The entry's data from its length word on, which the value keeps a copy of.
        const u8* payload = data.GetCursor() + 1;
        // The key's length includes its terminator, so "Door" gives 5. The size comes from the
        // length word, at which the payload itself begins.
        m_sceneCom.SetRaw(name, u32(strlen(name)) + 1, CComTypeById(COMTYPE_DATA), LoadLE32(payload),
                          payload);
        // The payload was only looked at, so the cursor has still to be moved past the entry.
        data.SkipEntry();
        break;
      }
      case DBLK_GEOMREF:
      case DBLK_ZMSG:
      case DBLK_SNDREF: {
        s32 value = 0;
        data.GetInts(&value, 1);
        // The three kinds are read alike, as one integer; only the type id stored with the value
        // tells them apart.
        int typeId = type == DBLK_GEOMREF ? COMTYPE_GEOMREF
                     : type == DBLK_ZMSG  ? COMTYPE_MESSAGE
                                          : COMTYPE_SOUNDREF;
        m_sceneCom.SetIntTyped(name, value, typeId);
        break;
      }
      case DBLK_GEOMREFTAB: {
        // The table is a local that dies with this case, so the scene table must not hold on to
        // its address.
        REFTAB table(16, 0);
        data.GetRefTab(&table);
        m_sceneCom.SetRefTabTyped(name, &table, COMTYPE_GEOMREFTAB);
        break;
      }
      default:
        // Parsing stops here, since going on could pair the remaining names with the wrong
        // entries.
        SysCom->SetSource(ZSRC)->Printf("ERROR:GetZDefines got unknown type %d", type);
        return;
    }
    name = comma ? comma + 1 : nullptr;
  }
}
