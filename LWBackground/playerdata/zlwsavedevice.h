// The level controller's save device: the interface through which the menus' file windows save,
// load, list and delete player profiles and quick saves. The level controller owns one device
// (the PC device on this platform) and hands it the level's profile; the file windows drive it with
// QueryCommand (may a command run now?) and ExecuteCommand (run it), each of which answers success
// and writes a status code.
//
// The base keeps the profile pointer and the status a device reports, answers "no check needed"
// (StatusNoCheck) to every query and does nothing else: a platform's device overrides what it
// supports. The order of the virtual operations is the interface's; keep it.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CPlayerProfile;
class ZGEOM;

class ZLWSaveDevice {
 public:
  // The status code of a command that needs no check (and the one a command starts with).
  static constexpr s32 StatusNoCheck = 25;
  static constexpr int StatusTextSize = 64;
  static constexpr const char* NotInitializedText = "Not Initialized";

  ZLWSaveDevice();
  ZLWSaveDevice(const ZLWSaveDevice&) = delete;
  ZLWSaveDevice& operator=(const ZLWSaveDevice&) = delete;
  virtual ~ZLWSaveDevice();

  // Makes the folders the device keeps its files in ready; nothing in the base.
  virtual void InitPaths() {}
  // The profile every command works on (the level's; not owned).
  virtual void SetProfile(CPlayerProfile* profile) { m_profile = profile; }
  // Whether the command may run now; the base writes StatusNoCheck and answers true.
  virtual bool QueryCommand(s32 command, s32* status);
  // Runs the command; the base runs none and answers false, status untouched.
  virtual bool ExecuteCommand(s32 command, s32* status);
  // The status a check that is not needed answers: StatusNoCheck.
  virtual s32 GetCheckStatus() { return StatusNoCheck; }
  // The device's status field, for the file windows to read after a command.
  virtual s32* GetStatus() { return &m_status; }
  // The status text, StatusTextSize bytes; NotInitializedText until a device writes another.
  virtual char* GetStatusText() { return m_statusText; }
  // The number of profiles the device knows.
  virtual s32* GetProfileCount() { return &m_profileCount; }
  // The tables of the loaded profiles' save slots and records; none in the base.
  virtual s32* GetSlotTable() { return nullptr; }
  virtual u8* GetRecordTable() { return nullptr; }
  // The number of profiles the last load read.
  virtual s32 GetLoadedCount() { return m_profileCount; }
  // The most profiles the device keeps; none in the base.
  virtual s32 GetMaxProfiles() { return 0; }
  // Shows the device information on the object a file window passes in; nothing in the base.
  virtual void ActivateInfo(ZGEOM* display) { (void)display; }
  // The table of the loaded profiles' file names; none in the base.
  virtual char* GetNameTable() { return nullptr; }
  // Prepares the device for the front-end menu; nothing in the base.
  virtual void PrepareFrontEnd() {}
  // Operations a console's device has and the PC's has not: empty, or false.
  virtual bool Mount() { return false; }
  virtual void Unmount() {}
  virtual bool IsRemovable() { return false; }
  virtual bool CheckRemoved() { return false; }

  CPlayerProfile* GetProfile() const { return m_profile; }

 protected:
  CPlayerProfile* m_profile = nullptr;
  s32 m_status = 0;
  s32 m_profileCount = 0;
  char m_statusText[StatusTextSize] = {};
};
