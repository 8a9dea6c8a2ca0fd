// The engine's Control shortcuts (Ctrl+S, Ctrl+L, Ctrl+F12): a key pressed with Control held. The
// press of Control then belongs to the shortcut, not to what Control does alone in the game (the
// input actions bound to Control alone let go of that press), so a quick save leaves the hero
// standing rather than crouching.
#pragma once

class ZSysInterface;

// Whether the key (a virtual-key code) went down this frame with Control held; when it did, Control's
// press is withdrawn from the actions bound to it alone (ZInputActions::WithdrawPress).
bool ControlShortcut(ZSysInterface* system, int key);
// Whether ControlShortcut would answer true now; nothing is taken or withdrawn.
bool ControlShortcutWaiting(ZSysInterface* system, int key);
