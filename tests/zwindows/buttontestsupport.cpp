#include "tests/zwindows/buttontestsupport.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"

void ReadButtonProperties(ZBUTTON* button, const ButtonSpec& spec) {
  DBLKWriter writer(nullptr, 0);
  writer.WriteGroup();  // the group's section
  writer.WriteLong(1);  // visible
  writer.WriteLong(spec.disabled ? 1 : 0);
  writer.WriteLong(spec.value);
  writer.WriteGroup();
  writer.WriteLong(spec.checked ? 1 : 0);
  writer.WriteLong(spec.kind);
  writer.WriteLong(0);
  writer.WriteLong(0);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  button->ReadProperties(&block);
  EngineFree(writer.GetBlock());
}

ButtonTest::ButtonTest() {
  windows = AddSystem("Buttons", nullptr, true, Add("pointer", "WinBox"));
  windows->ShowPointer(true);
  window = AddProbe("window", windows);
  // The mouse starts where the pointer is, so the first frame sees no motion.
  MoveMouse(0.0f, 0.0f);
  Frame();
  g_winLog.clear();
}

ZBUTTON* ButtonTest::AddButton(const char* name, const ButtonSpec& spec, ZGEOM* parent) {
  auto* button = AddAs<ZBUTTON>(name, "ZBUTTON", parent ? parent : window);
  for (u8 bit : spec.looks) {
    auto* box = AddAs<WinBox>((std::string(name) + "Look" + std::to_string(bit)).c_str(), "WinBox", button);
    box->typeBit = bit;
    box->SetPos({spec.x, spec.y, 1.0f});
  }
  ReadButtonProperties(button, spec);
  button->Initialise();
  return button;
}

WinBox* ButtonTest::Look(ZCONTROL* control, u8 typeBit) {
  for (ZBaseGeom* child = control->GetFirstChild(); child; child = child->GetNextSibling()) {
    auto* box = dynamic_cast<WinBox*>(child->GetOwner());
    if (box && box->typeBit == typeBit) return box;
  }
  return nullptr;
}

bool ButtonTest::Shown(ZGEOM* geom) { return geom && !geom->GetNode()->Has(ZBaseGeom::Hidden); }

std::vector<int> ButtonTest::ShownLooks(ZCONTROL* control) {
  std::vector<int> out;
  for (ZBaseGeom* child = control->GetFirstChild(); child; child = child->GetNextSibling()) {
    auto* box = dynamic_cast<WinBox*>(child->GetOwner());
    if (box && Shown(box)) out.push_back(box->typeBit);
  }
  return out;
}

std::vector<std::string> ButtonTest::WindowEvents(u32 type) const {
  std::vector<std::string> out;
  const std::string prefix = "window:" + std::to_string(type) + ":";
  for (const std::string& line : g_winLog)
    if (line.starts_with(prefix)) out.push_back(line);
  return out;
}
