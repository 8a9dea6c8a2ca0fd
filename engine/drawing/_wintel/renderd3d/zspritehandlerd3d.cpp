/*
 * Registers the maker of sprite handlers during static initialisation and gives each instance its
 * own drawer. Both allocations are non-throwing, so callers receive null when memory runs out and
 * must check for it.
 */
#include "engine/drawing/_wintel/renderd3d/zspritehandlerd3d.h"

#include <new>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zspritedrawerd3d.h"

namespace {

ZPrimDeviceX86* MakeSpriteHandler(ZPrimEntry* entry, ZDrawD3D* drawBase) {
  return new (std::nothrow) ZSpriteHandlerD3D(entry, drawBase);
}

[[maybe_unused]] const bool s_registered =
    (ZDrawD3D::SetHandlerFactory(ZDrawD3D::HANDLER_SPRITE, MakeSpriteHandler), true);

}  // namespace

ZPrimInstDrawEntryX86* ZSpriteHandlerD3D::CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) {
  (void)instance, (void)drawBase;
  return new (std::nothrow) ZSpriteDrawerD3D(this);
}
