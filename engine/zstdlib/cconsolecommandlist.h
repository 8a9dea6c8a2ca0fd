// The console's command list: commands by name (matched without regard to case), several per name,
// all run in registration order; with the built-in commands "commands" and "Help".
#pragma once

#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/reftab.h"

class CConsoleCommandList {
 public:
  CConsoleCommandList();
  CConsoleCommandList(const CConsoleCommandList&) = delete;
  CConsoleCommandList& operator=(const CConsoleCommandList&) = delete;
  // Reports and forgets commands still registered; the commands belong to their modules.
  virtual ~CConsoleCommandList();

  virtual void Register(CConsoleCommand* command);
  // Unknown commands are ignored.
  virtual void Unregister(CConsoleCommand* command);
  // Runs every command of the name; false when the name is unknown.
  virtual bool Execute(const char* name, const char* text);
  // The name's command-table word (a REFTAB of the commands), or null.
  virtual uword* Find(const char* name);
  // Every registered name; the extra word of each holds its command table.
  virtual STRINGREFTAB* GetNames() { return m_names; }

  // The first command registered under the name, or null.
  CConsoleCommand* FirstCommand(const char* name);

 private:
  static REFTAB* Table(const uword* word) { return reinterpret_cast<REFTAB*>(*word); }

  STRINGREFTAB* m_names;
  CConsoleCommand* m_listCommand;
  CConsoleCommand* m_helpCommand;
};

// "commands": logs every registered name, sorted.
class CConsoleCommandListNames : public CConsoleCommand {
 public:
  explicit CConsoleCommandListNames(CConsoleCommandList* list);
  void Execute(const char* text) override;

 private:
  CConsoleCommandList* m_list;
};

// "Help": the help text of one command, or of all of them.
class CConsoleCommandHelp : public CConsoleCommand {
 public:
  explicit CConsoleCommandHelp(CConsoleCommandList* list);
  void Execute(const char* text) override;

 private:
  void ShowOne(const char* name);
  void ShowAll();

  CConsoleCommandList* m_list;
};
