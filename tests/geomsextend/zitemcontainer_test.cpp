// Containers and buttons: which items a container accepts, where it places them, what taking one
// leaves, the contents the level data lists, and the push of a button.
#include "engine/geomsextend/zitemcontainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitembutton.h"
#include "engine/geomsextend/zitemtemplatecontainer.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/geomsextend/itemtestsupport.h"

namespace {

// A geom reference table entry of the references.
void WriteRefTab(DBLKWriter& w, std::initializer_list<u32> refs) {
  // Each reference is written with its lowest byte first: 0x12345678 becomes 78 56 34 12.
  std::vector<u8> bytes;
  for (u32 ref : refs)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

// Sets up a container template and two item templates. No items exist yet, so a test can still
// change the list of valid items or add a placing box before it makes the container.
class ContainerTest : public ItemTest {
 protected:
  ContainerTest() {
    rack = static_cast<ZItemTemplateContainer*>(Template("Rack", IH_NONE, "ZItemTemplateContainer"));
    rifle = Template("Rifle");
    knife = Template("Knife");
  }
  // The cast relies on the container template producing a ZItemContainer. A null from Make stays
  // null.
  ZItemContainer* MakeRack() { return static_cast<ZItemContainer*>(Make(rack)); }

  ZItemTemplateContainer* rack;
  ZItemTemplate* rifle;
  ZItemTemplate* knife;
};

struct AcceptCase {
  const char* name;
  bool listsRifle;
  bool knifeAccepted;
};

class ContainerAcceptTest : public ContainerTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ContainerAcceptTest, TakesTheItemsItsTemplateNames) {
  // An empty list accepts every item. A single entry turns it into a list of the only items
  // allowed, so naming the rifle shuts out the knife.
  if (GetParam().listsRifle) rack->GetValidItems()->Add(Ref(rifle));
  ZItemContainer* container = MakeRack();
  ASSERT_NE(container, nullptr);
  ZItem* first = Make(rifle);
  ZItem* second = Make(knife);
  container->PlaceItem(Ref(first));
  container->PlaceItem(Ref(second));
  EXPECT_EQ(first->GetOwner(), container);
  // A refused item gets no owner and no entry in the contents, and the error is logged. All three
  // are checked in both directions, so an accepted knife must not log the error either.
  EXPECT_EQ(second->GetOwner() == container, GetParam().knifeAccepted);
  EXPECT_EQ(container->GetContents()->GetCount(), GetParam().knifeAccepted ? 2 : 1);
  EXPECT_EQ(log.Contains("ERROR: Knife is not a valid item for container Rack"), !GetParam().knifeAccepted);
}

INSTANTIATE_TEST_SUITE_P(ValidItems, ContainerAcceptTest,
                         ::testing::Values(AcceptCase{"Empty", false, true},
                                           AcceptCase{"Rifle", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContainerTest, AnItemTakenLeavesTheContentsAndASecondRemovalWarns) {
  ZItemContainer* container = MakeRack();
  ZItem* first = Make(rifle);
  ZItem* second = Make(knife);
  container->PlaceItem(Ref(first));
  container->PlaceItem(Ref(second));
  EXPECT_TRUE(log.Contains("Item Rifle inserted into container Rack"));
  // Lying in a container does not withdraw the pickup, unlike being attached to a carrier.
  EXPECT_TRUE(first->IsPickupEnabled());

  HandCarrier* guard = Carrier("Guard");
  // Nobody calls RemoveItem here: the change of owner by itself makes the container drop the item.
  // The explicit call further down therefore finds nothing, warns and leaves the remaining entry
  // alone.
  first->AttachToOwner(Ref(guard), root, true);
  ASSERT_EQ(container->GetContents()->GetCount(), 1);
  EXPECT_EQ(u32(container->GetContents()->GetAt(0)), Ref(second));
  EXPECT_FALSE(log.Contains("WARNING: unable to remove REF"));
  container->RemoveItem(Ref(first));
  EXPECT_TRUE(log.Contains("WARNING: unable to remove REF " + std::to_string(int(Ref(first)))));
  EXPECT_EQ(container->GetContents()->GetCount(), 1);
}

TEST_F(ContainerTest, ItemsAreHeldAtThePlacingBoxOfTheContainer) {
  ZGEOM* box = Add("PosBox_PlaceItem", "ZSTDOBJ", rack);
  box->SetPos({0.0f, 1.0f, 0.0f});
  ZItemContainer* container = MakeRack();
  container->SetPos({5.0f, 0.0f, 0.0f});
  ZItem* item = Make(rifle);
  container->PlaceItem(Ref(item));
  ZMat3 mat;
  ZVec3 pos;
  item->GetWorldMatPos(&mat, &pos);
  // The box is set on the template, yet it works relative to the container: 5 in x from the
  // container and 1 in y from the box. The item also becomes a child of the container.
  EXPECT_TRUE(Near(pos, {5.0f, 1.0f, 0.0f}));
  EXPECT_EQ(item->GetParent(), container);
}

TEST_F(ContainerTest, TheListedContentsArePlacedAtInitialisation) {
  ZItem* lying = Make(knife);
  ZGEOM* stone = Add("Stone", "ZSTDOBJ");
  // Add is used because the properties must be read before PostInit, which works through the
  // listed references.
  auto* container = static_cast<ZItemContainer*>(Add("Shelf", "ZItemContainer"));
  Properties block;
  block.WriteGroup();
  block.WriteGeomRef(Ref(rack));
  block.WriteGroup();
  // The list mixes the three kinds of entry: a template, an existing item and a geom that is
  // neither. Reading keeps all three as they are. PostInit makes a new rifle from the template,
  // places the knife itself, and drops the stone with a warning, so two remain.
  WriteRefTab(block, {Ref(rifle), Ref(lying), Ref(stone)});
  block.WriteGroup();
  DBLK data = block.Read();
  container->ReadProperties(&data);
  EXPECT_EQ(container->GetContents()->GetCount(), 3);
  container->PostInit();

  ASSERT_EQ(container->GetContents()->GetCount(), 2);
  auto* made = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(container->GetContents()->GetAt(0))));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTemplate(), rifle);
  EXPECT_EQ(lying->GetOwner(), container);
  EXPECT_TRUE(log.Contains("WARNING: Object Stone in ZItemContainer Shelf is not an ZItem or ZItemTemplate"));
  EXPECT_NE(container->GetPlaceAction(), 0u);
}

TEST_F(ContainerTest, AContainerLoadsItsContentsAndSavesTheSameBytes) {
  ZItemContainer* container = MakeRack();
  ZItem* item = Make(rifle);
  container->PlaceItem(Ref(item));
  const std::vector<u8> bytes = SavedRecord(container);

  auto* restored = static_cast<ZItemContainer*>(Add("Restored", "ZItemContainer"));
  ASSERT_TRUE(LoadRecord(restored, bytes));
  ASSERT_EQ(restored->GetContents()->GetCount(), 1);
  // The record holds references and not the items, so the restored container lists the same rifle
  // and no second one is made.
  EXPECT_EQ(u32(restored->GetContents()->GetAt(0)), Ref(item));
  EXPECT_EQ(SavedRecord(restored), bytes);
}

// Buttons --------------------------------------------------------------------------------------------

class ButtonTest : public ItemTest {
 protected:
  ButtonTest() {
    bell = Template("Bell");
    // Both states need a geom, or SetState would refuse the change and the button could neither go
    // down nor come up again.
    StateGeom(bell, "Up", 1u << IS_NORMAL);
    StateGeom(bell, "Down", 1u << IS_ACTIVATE);
    door = Add("Door", "RecordingGeom");
    ring = EngineMessageId("RingBell");
    button = static_cast<ZItemButton*>(Add("Button", "ZItemButton"));
    Properties block;
    block.WriteGroup();
    // The order of writing has to match the order in which ReadProperties takes the values: the
    // template first, then the target and the message to send it.
    block.WriteGeomRef(Ref(bell));
    block.WriteGroup();
    block.WriteGeomRef(Ref(door));
    block.WriteMsg(ring);
    block.WriteGroup();
    DBLK data = block.Read();
    button->ReadProperties(&data);
    button->PostInit();
    // The list of recorded calls is shared and also holds what the setup caused, so it is emptied
    // before the pushes are counted.
    g_seen.clear();
  }
  // How often the door heard the push with the button as data.
  long Pushes() {
    // The entry must match in receiver, message and data, so a message to the door that carries
    // anything but the button's reference is not counted.
    const std::string push = "Door:OnMessage:" + std::to_string(ring) + ":" + std::to_string(Ref(button));
    return std::count(g_seen.begin(), g_seen.end(), push);
  }

  ZItemTemplate* bell;
  ZGEOM* door;
  u16 ring;
  ZItemButton* button;
};

// A button already in IS_ACTIVATE ignores a second activation. The same message it sends to the
// door, when sent to the button, puts it back to IS_NORMAL and so readies it for another push. The
// count runs on through the test, hence 2 at the end.
TEST_F(ButtonTest, ActivationPushesTheTargetOnceAndItsOwnMessageReleasesIt) {
  ASSERT_EQ(button->GetTarget(), Ref(door));
  EXPECT_TRUE(button->SetState(IS_ACTIVATE, nullptr));
  EXPECT_EQ(Pushes(), 1);
  button->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(Pushes(), 1);

  button->ReceiveMessage(ring, 0, nullptr);
  EXPECT_EQ(button->GetState(), IS_NORMAL);
  button->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(Pushes(), 2);
}

}  // namespace
