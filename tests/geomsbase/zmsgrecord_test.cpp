// Records sent by address: a data word becomes a record only while a scope of the record's kind
// holds that address; numbers, other kinds and ended scopes give nothing.
#include "engine/geomsbase/zmsgrecord.h"

#include <gtest/gtest.h>

namespace {

struct Answer {
  u32 value;
};

TEST(ZMsgRecordTest, AWordIsARecordOnlyInsideAScopeOfItsKind) {
  u32 cell = 7;
  uword address = uword(&cell);
  EXPECT_EQ(ZMsgRecord<u32>::From(address), nullptr);
  {
    ZMsgRecord<u32> scope(&cell);
    EXPECT_EQ(scope.Data(), address);
    EXPECT_EQ(ZMsgRecord<u32>::From(scope.Data()), &cell);
    EXPECT_EQ(ZMsgRecord<float>::From(address), nullptr);
    EXPECT_EQ(ZMsgRecord<u32>::From(address + 4), nullptr);
    EXPECT_EQ(ZMsgRecord<u32>::From(0), nullptr);
    EXPECT_EQ(ZMsgRecord<u32>::From(42), nullptr);
  }
  EXPECT_EQ(ZMsgRecord<u32>::From(address), nullptr);
}

TEST(ZMsgRecordTest, ScopesNestAndMayEndInAnyOrder) {
  u32 outerCell = 1, innerCell = 2;
  Answer answer = {3};
  auto* outer = new ZMsgRecord<u32>(&outerCell);
  {
    ZMsgRecord<Answer> inner(&answer);
    ZMsgRecord<u32> second(&innerCell);
    EXPECT_EQ(ZMsgRecord<u32>::From(uword(&outerCell)), &outerCell);
    EXPECT_EQ(ZMsgRecord<u32>::From(uword(&innerCell)), &innerCell);
    EXPECT_EQ(ZMsgRecord<Answer>::From(uword(&answer)), &answer);
    delete outer;  // the outer scope ends first
    EXPECT_EQ(ZMsgRecord<u32>::From(uword(&outerCell)), nullptr);
    EXPECT_EQ(ZMsgRecord<u32>::From(uword(&innerCell)), &innerCell);
    EXPECT_EQ(ZMsgRecord<Answer>::From(uword(&answer)), &answer);
  }
  EXPECT_EQ(ZMsgRecord<Answer>::From(uword(&answer)), nullptr);
  EXPECT_EQ(ZMsgRecord<u32>::From(uword(&innerCell)), nullptr);
}

}  // namespace
