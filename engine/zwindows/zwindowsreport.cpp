// The lines the window system logs as a person moves through its windows: which window shows, with
// its buttons and other controls in tree order and where each arrow leads from each, which closes,
// and where the focus goes. They
// come at the pace of a person's presses (a window shown, a focus moved), never per frame, so they
// are always on: a log of a session tells which window and button every press met, and a test can
// walk the menus by them.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinevent.h"

namespace {

constexpr const char* DirectionNames[] = {"left", "right", "up", "down"};

// A control a person can reach: it shows and is not disabled.
bool Reachable(ZCONTROL* control) {
  if (!control || control->IsDisabled()) return false;
  if (!(control->GetControlFlags() & ZCONTROL::FLAG_VISIBLE)) return false;
  const ZBaseGeom* node = control->GetNode();
  return node && !(node->GetFlags() & (ZBaseGeom::Hidden | ZBaseGeom::TreeHidden));
}

// What a control other than a button is, for its mark in the line.
const char* KindOf(ZCONTROL* control) {
  if (control->IsKindOf(WINTYPE_ZBUTTON)) return nullptr;
  if (control->IsKindOf(WINTYPE_ZSLIDER)) return "slider";
  if (control->IsKindOf(WINTYPE_ZSCROLLBAR)) return "scrollbar";
  if (control->IsKindOf(WINTYPE_ZSCROLLAREA)) return "scroll area";
  if (control->IsKindOf(WINTYPE_ZEDITCONTROL)) return "edit field";
  return "control";
}

// "Name (right Other, down Third)": the arrows that lead somewhere from the control; a control that
// is no button is marked with its kind: "Gamma [slider] (up Accept)".
void AppendControl(std::string* line, ZCONTROL* control) {
  if (!line->empty()) *line += ", ";
  *line += control->GetShownName();
  if (const char* kind = KindOf(control)) {
    *line += " [";
    *line += kind;
    *line += ']';
  }
  const char* open = " (";
  for (int direction = ZCONTROL::NEIGHBOUR_LEFT; direction <= ZCONTROL::NEIGHBOUR_DOWN; ++direction) {
    ZCONTROL* neighbour = control->GetNeighbour(direction);
    if (!neighbour || neighbour == control) continue;
    *line += open;
    *line += DirectionNames[direction - ZCONTROL::NEIGHBOUR_LEFT];
    *line += ' ';
    *line += neighbour->GetShownName();
    open = ", ";
  }
  if (open[0] == ',') *line += ')';
}

// In the order the scene gave them (a node's children are kept newest first). A hidden group hides
// what is under it, except a scroll area: it keeps its own node hidden and shows its rows through a
// camera of its own. The parts of a control (a slider's knob) are its own, not listed apart, while
// the rows of a scroll area are controls of their own.
void AppendControlsBelow(std::string* line, ZBaseGeom* parent) {
  std::vector<ZBaseGeom*> children;
  for (ZBaseGeom* node = parent->GetFirstChild(); node; node = node->GetNextSibling())
    children.push_back(node);
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    ZBaseGeom* node = *child;
    ZCONTROL* control = AsControl(node->GetOwner());
    if (control && control->IsKindOf(WINTYPE_ZSCROLLAREA)) {
      AppendControlsBelow(line, node);
      continue;
    }
    if (node->GetFlags() & (ZBaseGeom::Hidden | ZBaseGeom::TreeHidden)) continue;
    if (control && Reachable(control)) AppendControl(line, control);
    if (!control) AppendControlsBelow(line, node);
  }
}

}  // namespace

void ZWINDOWS::ReportShown(ZGEOM* window) {
  if (!window || !window->GetNode()) return;
  std::string controls;
  AppendControlsBelow(&controls, window->GetNode());
  SysCom->SetSource(ZSRC)->Printf("Window %s shows: %s", window->GetShownName(),
                                  controls.empty() ? "no buttons" : controls.c_str());
}

void ZWINDOWS::ReportClosed(ZGEOM* window) {
  if (window) SysCom->SetSource(ZSRC)->Printf("Window %s closes", window->GetShownName());
}

void ZWINDOWS::ReportFocus() {
  ZGEOM* focus = GetFocus();
  ZGEOM* window = GeomOf(TopWindow());
  // The window the control stands in, when it is one of the stack's (a window below the top may
  // take the focus as it shows again).
  for (ZBaseGeom* node = focus ? focus->GetNode() : nullptr; node; node = node->GetParent()) {
    const u32 ref = RefOf(node->GetOwner());
    if (ref && std::find(m_windowStack.begin(), m_windowStack.end(), ref) != m_windowStack.end()) {
      window = node->GetOwner();
      break;
    }
  }
  SysCom->SetSource(ZSRC)->Printf("Window %s focus: %s", window ? window->GetShownName() : "none",
                                  focus ? focus->GetShownName() : "none");
}
