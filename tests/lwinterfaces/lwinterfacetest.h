// The game's interfaces against the engine interfaces' small scene: the real script engine and
// engine module, and the game's project interface started at place 1 as the start-up hook starts
// it.
#pragma once

#include "LWInterfaces/zprojectif.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

class ProjectTest : public InterfaceTest {
 protected:
  ProjectTest() : project(std::make_unique<ZProjectIf>()) {}
  ~ProjectTest() override {
    // Scripts end before the interfaces they hold.
    database->SetRootGroup(nullptr);
    DeleteGeoms();
    project.reset();
  }

  OpaqueType_t* Make(const char* typeName, ZGEOM* geom = nullptr) {
    return project->GetFactory()->Create(typeName, reinterpret_cast<uword>(geom));
  }

  std::unique_ptr<ZProjectIf> project;
};
