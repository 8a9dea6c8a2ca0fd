/*
 * Maps each command name to a heap-allocated REFTAB of command pointers, kept in the extra word of
 * the name's record. Register creates that table with a name's first command and Unregister
 * deletes it with the last, so between these calls a listed name has at least one command. Find
 * hands out the address of the word, and the lookups by name go through it. The constructor
 * registers two built-in commands, which read the list back through GetNames and FirstCommand.
 */
#include "engine/zstdlib/cconsolecommandlist.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"

namespace {

constexpr const char* DashedLine =
    "-------------------------------------------------------------------------------";

// The text with the blanks around it cut off.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(start, end - start + 1);
}

}  // namespace

CConsoleCommandList::CConsoleCommandList() : m_names(new STRINGREFTAB(8, 1)) {
  m_listCommand = new CConsoleCommandListNames(this);
  m_helpCommand = new CConsoleCommandHelp(this);
  Register(m_listCommand);
  Register(m_helpCommand);
}

CConsoleCommandList::~CConsoleCommandList() {
  // The built-ins leave first, so the report below covers only what others left behind.
  Unregister(m_listCommand);
  Unregister(m_helpCommand);
  delete m_listCommand;
  delete m_helpCommand;
  if (m_names->GetCount()) ZLOG("Commands still registered at the console %d:", m_names->GetCount());
  REFTABITER it;
  m_names->StartLoopKeepGuard(&it);
  while (uword* r = m_names->GetNextRecordNoCheck(&it)) {
    ZLOG("  %s", STRINGREFTAB::Text(r));
    // Only the table of pointers is freed here; the commands it points to are left alone.
    delete Table(r + 1);
  }
  delete m_names;
}

uword* CConsoleCommandList::Find(const char* name) {
  uword* record = m_names->FindString(name);
  return record ? record + 1 : nullptr;
}

CConsoleCommand* CConsoleCommandList::FirstCommand(const char* name) {
  uword* word = Find(name);
  return word && Table(word)->GetCount() ? reinterpret_cast<CConsoleCommand*>(Table(word)->GetAt(0))
                                         : nullptr;
}

void CConsoleCommandList::Register(CConsoleCommand* command) {
  if (!command) return;
  uword* word = Find(command->GetName());
  if (!word) {
    // The table pointer goes into the record's second word, the one Find returns.
    word = m_names->AddCopy(command->GetName()) + 1;
    *word = uword(new REFTAB(8, 0));
  }
  Table(word)->Add(uword(command));
}

// Finds the table by the command's own GetName, so call it while the command is alive and still
// bears the name it was registered under.
void CConsoleCommandList::Unregister(CConsoleCommand* command) {
  if (!command) return;
  uword* word = Find(command->GetName());
  if (!word || !Table(word)->TryRemove(uword(command))) return;
  // The table goes with its last command, and the name with it, so Execute then answers false for
  // that name.
  if (Table(word)->GetCount()) return;
  delete Table(word);
  m_names->RemoveString(command->GetName());
}

bool CConsoleCommandList::Execute(const char* name, const char* text) {
  uword* word = Find(name);
  if (!word) return false;
  // A command may unregister (and delete) itself or others: run from a copy, and only commands that
  // are still registered under the name when their turn comes.
  std::vector<CConsoleCommand*> commands;
  REFTAB* table = Table(word);
  for (int i = 0; i < table->GetCount(); ++i)
    commands.push_back(reinterpret_cast<CConsoleCommand*>(table->GetAt(i)));
  for (CConsoleCommand* command : commands) {
    // The lookup is repeated for each command because an earlier one may have removed the name and
    // deleted the table found above.
    uword* current = Find(name);
    if (current && Table(current)->Contains(uword(command))) command->Execute(text);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Built-in commands

CConsoleCommandListNames::CConsoleCommandListNames(CConsoleCommandList* list)
    : CConsoleCommand("commands", "Displays list of all registered commands"), m_list(list) {}

void CConsoleCommandListNames::Execute(const char*) {
  // Sorting a copy leaves the list's own table in its order.
  STRINGREFTAB sorted(32);
  REFTABITER it;
  STRINGREFTAB* names = m_list->GetNames();
  names->StartLoopKeepGuard(&it);
  while (uword* r = names->GetNextRecordNoCheck(&it)) sorted.AddCopy(STRINGREFTAB::Text(r));
  sorted.Sort();
  sorted.StartLoopKeepGuard(&it);
  while (uword* r = sorted.GetNextRecordNoCheck(&it)) ZLOG("%s", STRINGREFTAB::Text(r));
}

CConsoleCommandHelp::CConsoleCommandHelp(CConsoleCommandList* list)
    : CConsoleCommand("Help", "Displays info about a command"), m_list(list) {}

void CConsoleCommandHelp::Execute(const char* text) {
  // Text of blanks only trims to nothing and so lists everything.
  std::string name = Trimmed(text);
  if (name.empty()) {
    ShowAll();
  } else {
    ShowOne(name.c_str());
  }
}

void CConsoleCommandHelp::ShowOne(const char* name) {
  // Of several commands under one name, only the first registered one supplies the help.
  CConsoleCommand* command = m_list->FirstCommand(name);
  if (!command) {
    ZLOG("Command '%s' not found", name);
  } else if (*command->GetHelp()) {
    ZLOG("%s", command->GetHelp());
  } else {
    ZLOG("No help available");
  }
}

void CConsoleCommandHelp::ShowAll() {
  ZLOG("%s", DashedLine);
  REFTABITER it;
  STRINGREFTAB* names = m_list->GetNames();
  names->StartLoopKeepGuard(&it);
  while (uword* r = names->GetNextRecordNoCheck(&it)) {
    CConsoleCommand* command = m_list->FirstCommand(STRINGREFTAB::Text(r));
    const char* help = command ? command->GetHelp() : "";
    if (*help) {
      ZLOG("[%s] : %s", STRINGREFTAB::Text(r), help);
    } else {
      ZLOG("[%s] : No help available", STRINGREFTAB::Text(r));
    }
  }
  ZLOG("%s", DashedLine);
}
