#include "engine/system/_wintel/wintelkeyboard.h"

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zconsole.h"

namespace {

constexpr u32 LeftControl = 0x1D;
constexpr u32 RightAlt = 0xB8;
constexpr u32 PressBit = 0x80;
constexpr float DoubleTapTicks = 256.0f;

}  // namespace

WintelKeyboard::WintelKeyboard(const PDIGuid& instance)
    : ZInputDevice(INPUTDEVICE_KEYBOARD), m_link(instance) {}

WintelKeyboard::~WintelKeyboard() { m_link.Release(); }

bool WintelKeyboard::Init(void* directInput) {
  PDirectInputDevice8* device = m_link.CreateOk(directInput) ? m_link.GetDevice() : nullptr;
  void* window = SysInterface ? SysInterface->GetMainWindow() : nullptr;
  if (!device || PDIFailed(device->SetDataFormat(PDIFORMAT_KEYBOARD)) ||
      PDIFailed(device->SetCooperativeLevel(static_cast<PWindow*>(window),
                                            PDISCL_NONEXCLUSIVE | PDISCL_FOREGROUND))) {
    SysCom->SetSource(ZSRC)->Printf("ZSysInputWintel: Error initializing keyboard");
    return false;
  }
  if (PDIFailed(device->SetBufferSize(BufferSize))) {
    SysCom->SetSource(ZSRC)->Printf("ZSysInputWintel: Error setting keyboard property");
    return false;
  }
  m_link.Acquire();
  return true;
}

void WintelKeyboard::Release() { m_link.Release(); }

void WintelKeyboard::Update() {
  if (!IsEnabled() || !m_link.IsAcquired() || !SysInterface) return;
  u32 count = BufferSize;
  PDIResult result = m_link.GetDevice()->GetDeviceData(m_buffer, &count);
  if (result == PDIERR_INPUTLOST || result == PDIERR_NOTACQUIRED) {
    m_link.SetAcquired(false);
    m_link.RetryAcquireWhile(PDIERR_INPUTLOST, PDIERR_NOTACQUIRED);
    m_link.SetAcquired(true);
    return;
  }
  if (PDIFailed(result)) return;
  // AltGr arrives as left Control followed by right Alt: it is right Alt alone.
  if (count == 2 && m_buffer[0].ofs == LeftControl && m_buffer[1].ofs == RightAlt) {
    m_buffer[0] = m_buffer[1];
    count = 1;
  }
  // While the console is open, what is typed is the console's: the presses are read and dropped
  // here, so they do not reach the game when it shuts, and only releases still apply, so a key held
  // as the console opened does not stay down. A console sliding shut takes no keys: they are the
  // game's again.
  ZConsole* console = SysInterface->GetConsole();
  const bool typing = console && console->IsOpen();
  for (u32 i = 0; i < count; ++i) {
    if (!typing || !(m_buffer[i].data & PressBit)) ApplyEvent(m_buffer[i]);
  }
}

void WintelKeyboard::ApplyEvent(const PDIDeviceObjectData& event) {
  ZKeyRecord* record = SysInterface->GetInputRecord(int(event.ofs));
  if (!record) return;
  ZTime now = SysInterface->GetEngineTime();
  if (event.data & PressBit) {
    SysInterface->PressKey(record, KEYREC_DOWN | KEYREC_PRESSED | KEYREC_LATCHED);
    if (float(now) - record->time * 1024.0f < DoubleTapTicks) {
      record->flags |= KEYREC_DOUBLE;
    } else {
      record->flags &= u8(~KEYREC_DOUBLE);
    }
  } else {
    // A press and its release in one poll: the frame still sees the press.
    SysInterface->ReleaseKey(record, KEYREC_DOWN | KEYREC_PRESSED);
  }
  record->time = float(now) / 1024.0f;
}
