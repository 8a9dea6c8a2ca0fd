/*
 * Builds script images in memory with an assembler, loads them and checks what the loaded images
 * answer. The fixture's constructor lays out a parent and a child; a test that needs the child
 * loads the parent first and hands it to the child's Load, so that lookups can go on into the
 * parent. Other tests alter the assembler or the finished bytes before loading and count the
 * reports. The expected addresses and string indexes come from the same assemblers as the images,
 * so the layout can change without touching the checks.
 */
#include "engine/Skein_Engine/vmimageinfo.h"

#include <bit>
#include <cstring>

#include "engine/Skein_Shared/scriptvalue.h"
#include "tests/script/hosttestsupport.h"

namespace {

using Label = PpoAssembler::Label;

// A parent image "Base" with three states and a child image "Guard" that extends it.
class ImageTest : public HostTest {
 protected:
  ImageTest() : base("Base"), guard("Guard") {
    base.SetCurrentEventSlot(base.DataWord());
    base.SetControlWordSlot(base.DataWord());
    baseData = base.DataWord(0x12345678);
    base.DeclareEvent("Hit", {"Int", "Float"});
    base.DeclareUserType("Pair", {"Int", "String"});
    idle = Code(base);
    alert = Code(base);
    Label watch = Code(base);
    for (Label* handler : {&idleHit, &idleUnknown, &alertHit, &alertSeen, &watchA, &watchB, &watchC})
      *handler = Code(base);
    base.SetEntry(idle);
    base.Function(idle);
    base.State("Idle", idle,
               {.variables = {"Int", "Float"},
                .handlers = {{"Hit", idleHit}, {"UnknownEvent", idleUnknown}, {"Hit", idleUnknown}}});
    base.State("Alert", alert, {.parent = "Idle", .handlers = {{"Hit", alertHit}, {"Seen", alertSeen}}});
    base.State("Watch", watch, {.handlers = {{"A", watchA}, {"B", watchB}, {"C", watchC}}});

    // The child's code and data continue where the parent's end, so the parent has to be laid out
    // in full before this call.
    guard.Extends(base, "Base.ppo");
    guardData = guard.DataWord(7);
    guard.String("PatrolOnly");
    guard.DeclareUserType("Badge", {"Float"});
    patrol = Code(guard);
    patrolHit = Code(guard);
    guard.State("Patrol", patrol, {.handlers = {{"Hit", patrolHit}}});
  }

  // A few bytes of code behind a new label.
  static Label Code(PpoAssembler& image) {
    Label label = image.Here();
    // Without these bytes, labels made one after another would share an address and a lookup that
    // found the wrong one would pass.
    image.Op(0).Op(0);
    return label;
  }

  // GetId registers a name it has not met, so a made-up name such as "NeverHandled" gets a real id
  // too.
  u16 EventId(const char* name) { return m_eventIds->GetId(name); }

  PpoAssembler base, guard;
  u32 baseData = 0, guardData = 0;
  Label idle, alert, patrol;
  Label idleHit, idleUnknown, alertHit, alertSeen, watchA, watchB, watchC, patrolHit;
};

TEST_F(ImageTest, ChildAnswersLookupsAlongTheChain) {
  // Declared before the child, the parent is destroyed after it; the child is handed no more than
  // a bare pointer.
  auto parent = Load(base);
  ASSERT_TRUE(parent);
  auto child = Load(guard, parent.get());
  ASSERT_TRUE(child);
  EXPECT_EQ(FatalCalls(), 0);

  EXPECT_STREQ(child->GetName(), "Guard");
  // Indexes below the child's first string index answer the parent's texts.
  u16 idleIndex = base.String("Idle");
  // Asking the assembler again for a text it holds gives the index already in the loaded image.
  u16 own = guard.String("PatrolOnly");
  EXPECT_LT(idleIndex, own);
  EXPECT_STREQ(child->GetCommonString(idleIndex), "Idle");
  EXPECT_STREQ(child->GetCommonString(own), "PatrolOnly");

  EXPECT_STREQ(child->GetStateName(base.Address(idle)), "Idle");
  // The state belongs to the parent and is spelled in another case here: the lookup follows the
  // chain and ignores case.
  EXPECT_EQ(child->GetStateAddrFromName("ALERT"), base.Address(alert));
  EXPECT_STREQ(child->GetStateName(guard.Address(patrol)), "Patrol");

  EXPECT_EQ(child->GetCodeBase(), base.CodePosition());
  // Three words of the parent and one of the child make 4 * 4 = 16 bytes, so guardData + 4 below
  // is the first address past the data.
  EXPECT_EQ(child->GetDataSize(), 16u);
  EXPECT_TRUE(child->IsDataAddress(baseData));
  EXPECT_TRUE(child->IsDataAddress(guardData));
  EXPECT_FALSE(child->IsDataAddress(guardData + 4));
  EXPECT_FALSE(parent->IsDataAddress(guardData));

  const ScriptSignatureGroup_t* hit = child->FindEventSignature(EventId("Hit"));
  ASSERT_TRUE(hit);
  ASSERT_EQ(hit->signature.GetTypeCount(), 2u);
  EXPECT_STREQ(hit->signature.GetType(1)->GetName(), "Float");
  EXPECT_EQ(child->FindEventSignatureByName("hit"), hit);
  // The fixture names "Seen" just as a handler, without declaring it; it still has a signature,
  // with no types in it.
  EXPECT_EQ(child->FindEventSignature(EventId("Seen"))->signature.GetTypeCount(), 0u);
  EXPECT_STREQ(child->FindUserTypeSignature("pair")->signature.GetType(1)->GetName(), "String");
  EXPECT_EQ(child->FindUserTypeSignature("Badge")->signature.GetTypeCount(), 1u);
  EXPECT_EQ(parent->FindUserTypeSignature("Badge"), nullptr);
}

TEST_F(ImageTest, HandlerMapsFollowTheEventTables) {
  auto parent = Load(base);
  auto child = Load(guard, parent.get());
  ASSERT_TRUE(child);
  // States are numbered along the chain: the parent's Idle, Alert and Watch are 0, 1 and 2, and
  // the child's Patrol is 3.
  u16 hit = EventId("Hit"), other = EventId("NeverHandled");
  // Idle lists Hit twice: the first wins. Its UnknownEvent handler answers every other event.
  EXPECT_EQ(child->FindHandler(0, hit), s32(base.Address(idleHit)));
  EXPECT_EQ(child->FindHandler(0, other), s32(base.Address(idleUnknown)));
  // Two handlers (padded) and three handlers (not padded) give their addresses in order.
  EXPECT_EQ(child->FindHandler(1, EventId("Seen")), s32(base.Address(alertSeen)));
  // Alert has Idle as its parent state, yet Idle's UnknownEvent handler does not answer here: the
  // lookup uses the state's own handlers.
  EXPECT_EQ(child->FindHandler(1, other), VMImageInfo_t::NoHandler);
  EXPECT_EQ(child->FindHandler(2, EventId("A")), s32(base.Address(watchA)));
  EXPECT_EQ(child->FindHandler(2, EventId("C")), s32(base.Address(watchC)));
  EXPECT_EQ(child->FindHandler(3, hit), s32(guard.Address(patrolHit)));
  // Each id keeps the string index its name had in the last image that listed it.
  EXPECT_EQ(m_eventIds->GetValue(EventId("Seen")), base.String("Seen"));

  EXPECT_EQ(FatalCalls(), 0);
  // The parent by itself has the states 0 to 2, so 3 is reported, and the answer is still
  // NoHandler.
  EXPECT_EQ(parent->FindHandler(3, hit), VMImageInfo_t::NoHandler);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"table != m_handlerMaps.end()"});
}

TEST_F(ImageTest, OnlyVersionOnePointZeroLoads) {
  for (float version : {1.0f, 0.99f, 1.01f}) {
    base.version = version;
    // Clearing on each pass means that the message checked after the loop belongs to 1.01, the
    // last version tried.
    m_log.Clear();
    int before = FatalCalls();
    auto image = Load(base);
    EXPECT_EQ(image != nullptr, version == 1.0f) << version;
    EXPECT_EQ(FatalCalls() - before, version == 1.0f ? 0 : 1) << version;
  }
  EXPECT_TRUE(Logged("Stop! Invalid .ppo version loaded (v.1.010000) -- expects v.1.000000"));
  const std::string version = "the script image is of the interpreter's version";
  EXPECT_EQ(m_fatal.checks(), (std::vector<std::string>{version, version}));
}

TEST_F(ImageTest, DigestMismatchWarnsAndFlagsWhenChecked) {
  bool mismatch = false;
  // The third argument turns the digest check on and the fourth receives its result. A mismatch
  // warns and sets the flag, but the image still loads.
  EXPECT_TRUE(Load(base, nullptr, true, &mismatch));
  EXPECT_TRUE(mismatch);
  EXPECT_TRUE(Logged("Warning: Current run-time environment does not match compiled library info"));
  EXPECT_TRUE(Logged("         File: 'Base'"));
  EXPECT_TRUE(Logged(std::string(74, '*')));

  base.UseLibraryDigest();
  mismatch = false;
  EXPECT_TRUE(Load(base, nullptr, true, &mismatch));
  EXPECT_FALSE(mismatch);
  // One flipped bit spoils the digest again, but with the check off the flag keeps its false.
  base.libraryDigest[0] ^= 1;
  EXPECT_TRUE(Load(base, nullptr, false, &mismatch));
  EXPECT_FALSE(mismatch);
}

TEST_F(ImageTest, BadLookupsReport) {
  auto image = Load(base);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetStateAddrFromName("Nowhere"), 0u);
  EXPECT_TRUE(Logged("WARNING: getStateAddrFromName didnt find state Nowhere"));
  EXPECT_STREQ(image->GetStateName(12345), "<unknown>");
  EXPECT_EQ(image->GetCommonString(900), nullptr);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION Event index out of range"));
  EXPECT_STREQ(VMImageInfo_t::GetSectionKindName(10), "Section_Stateupdate");
  EXPECT_STREQ(VMImageInfo_t::GetSectionKindName(11), "");
  // The missing state and the unknown state address gave fallback answers without a report; the
  // two indexes out of range are what reached the fatal handler.
  EXPECT_EQ(m_fatal.checks(),
            (std::vector<std::string>{"Event index out of range", "kind < std::size(SectionKindNames)"}));
}

TEST_F(ImageTest, UnknownSignatureTypeRefusesTheImage) {
  // Nothing refers to this signature; its presence in the image is enough for the load to be
  // refused.
  base.Signature({"Int", "NoSuchType"});
  EXPECT_FALSE(Load(base));
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"every type of a signature is known"});
  EXPECT_TRUE(Logged("Unknown type 'NoSuchType'"));
}

TEST_F(ImageTest, DumpsPrintDeclarationsAndStrings) {
  auto image = Load(base);
  // The event count of 6 is made up of Hit, UnknownEvent, Seen, A, B and C; Hit is handled in two
  // of the states but counts once.
  image->DumpSymbols();
  image->DumpCommonStrings();
  // Hit, then the handled events the assembler declared; then the one user type.
  EXPECT_TRUE(Logged("Num    = 6"));
  EXPECT_TRUE(Logged("Num    = 1"));
  EXPECT_TRUE(Logged("Hit                            - 00 (2 symbols)"));
  EXPECT_TRUE(Logged("Pair                           - "));
  EXPECT_TRUE(Logged("commonStringNameIndex Names:"));
}

TEST_F(ImageTest, TextValuesOfAnImageDieWithIt) {
  auto image = Load(base);
  ScriptValue_t text;
  text.SetCStr(image->GetCommonString(base.String("Idle")));
  EXPECT_STREQ(text.GetCStr(), "Idle");
  // The value now outlives the image that holds its text; GetCStr has to notice that, answering
  // null with one report.
  image.reset();
  EXPECT_EQ(text.GetCStr(), nullptr);
  EXPECT_EQ(FatalCalls(), 1);
}

// Every cut of the container, and every cut of the body behind a container that gives the cut
// length, is refused with one report and nothing read past its end.
TEST_F(ImageTest, TruncatedFilesAreRefused) {
  std::string file = base.File(), body = base.Body();
  // The body ends the file behind its four-byte length, so taking both away leaves the part of the
  // container before that length.
  std::string container = file.substr(0, file.size() - body.size() - 4);
  for (size_t length = 0; length < file.size(); ++length) {
    int before = FatalCalls();
    EXPECT_FALSE(LoadFile(file.substr(0, length))) << length;
    EXPECT_EQ(FatalCalls() - before, 1) << length;
  }
  for (size_t length = 1; length < body.size(); ++length) {
    std::string cut = container;
    // The length goes out low byte first: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) cut += char(length >> (8 * i));
    cut += body.substr(0, length);
    int before = FatalCalls();
    EXPECT_FALSE(LoadFile(cut)) << length;
    EXPECT_EQ(FatalCalls() - before, 1) << length;
  }
  // The uncut file loads, which shows that the refusals above came from the cuts.
  EXPECT_TRUE(LoadFile(file));
  EXPECT_TRUE(Logged("Stop! Damaged .ppo image"));
  // Each report names the damage.
  for (const std::string& check : m_fatal.checks()) EXPECT_FALSE(check.empty());
}

// Offsets and counts that point outside the data block are refused.
TEST_F(ImageTest, DamagedTablesAreRefused) {
  std::string file = base.File();
  std::string body = base.Body();
  size_t bodyStart = file.size() - body.size();
  // Table offsets follow 4 + 4 + 8 + 8 + 16 + 16 + 6 * 4 bytes of header.
  size_t offsets = bodyStart + 80;
  u32 blockSize;
  // 44 / 4 = 11: the size of the data block is the word at index 11, counted from the first table
  // offset.
  memcpy(&blockSize, &file[offsets + 44], 4);
  for (int table : {1, 2, 3, 4, 5, 6, 7, 9, 10}) {
    // The first value is just outside the block, the second leaves two bytes before its end, and
    // the third wraps past zero in 32 bits once 16 or more is added.
    for (u32 bad : {blockSize, blockSize - 2, 0xFFFFFFF0u}) {
      std::string damaged = file;
      memcpy(&damaged[offsets + 4 * size_t(table)], &bad, 4);
      int before = FatalCalls();
      EXPECT_FALSE(LoadFile(damaged)) << table << " " << bad;
      // One bad offset may be reported more than once, so the test asks for at least one report.
      EXPECT_GE(FatalCalls() - before, 1);
    }
  }
}

TEST_F(ImageTest, ContainerKeepsImportSymbols) {
  base.AddSymbol({.kind = 20, .dataOffset = 8, .name = "Speed", .valueType = "Float"});
  base.AddSymbol({.kind = 6, .dataOffset = 4, .name = "Count", .hasValue = true, .intValue = 17});
  base.AddSymbol({.kind = 8, .dataOffset = 0, .name = "Label", .hasValue = true, .textValue = "hello"});
  base.AddSymbol({.kind = 21,
                  .dataOffset = 0,
                  .name = "Other",
                  .valueType = "STRING",
                  .objectType = "String",
                  .hasValue = true});
  std::string file = base.File();
  SerialInfo_t stream;
  stream.Attach(file.data(), s32(file.size()));
  PpoFile_t container;
  ASSERT_TRUE(container.Read(&stream, "Base.ppo"));
  EXPECT_EQ(container.GetFirstName(), "Base");
  EXPECT_EQ(container.GetParentName(), "");
  ASSERT_EQ(container.GetSymbols().size(), 4u);
  EXPECT_EQ(container.GetSymbols()[0].valueType, "Float");
  EXPECT_EQ(container.GetSymbols()[1].intValue, 17u);
  EXPECT_EQ(container.GetSymbols()[2].textValue, "hello");
  EXPECT_EQ(container.GetSymbols()[3].objectType, "String");
  EXPECT_EQ(container.GetBody()->GetBufferSize(), s32(base.Body().size()));

  PpoAssembler bad("Bad");
  // Unlike the fourth symbol above, this one has another kind and names no types; given a value,
  // it makes the whole container unreadable.
  bad.AddSymbol({.kind = 22, .dataOffset = 0, .name = "Ref", .hasValue = true});
  std::string badFile = bad.File();
  SerialInfo_t badStream;
  badStream.Attach(badFile.data(), s32(badFile.size()));
  PpoFile_t refused;
  EXPECT_FALSE(refused.Read(&badStream, "Bad.ppo"));
  EXPECT_EQ(FatalCalls(), 1);
}

}  // namespace
