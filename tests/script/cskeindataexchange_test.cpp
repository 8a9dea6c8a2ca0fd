/*
 * Checks how a data exchange answers lookups by name and kind, and how it turns references into
 * objects through a maker. The fixture registers one interface type and puts one geom in the
 * engine database. Tests add entries, look them up, and read from the recording maker which type
 * and datum it was asked for.
 */
#include "engine/Skein_Engine/cskeindataexchange.h"

#include "tests/script/hosttestsupport.h"

namespace {

class DataExchangeTest : public HostTest {
 protected:
  DataExchangeTest() {
    RunTimeTypeLibrary_t::GetInstance()->addNifType("Geom_If", "ZGEOMREF", 4, 1, &m_maker, 2);
    // Reference 5 is the only one the database knows, so an entry holding 6 gives a null geom.
    m_database->geoms = {{5, &m_geom}};
  }

  // Resolves and lets go of the made object.
  void Resolve(const char* name, const char* type) {
    OpaqueType_t* made = m_exchange.ResolveReference(name, type, &m_maker);
    if (made) made->Release();
  }

  CSkeinDataExchange m_exchange;
  RecordingMaker m_maker;
  ZGEOM m_geom{"Guard"};
};

TEST_F(DataExchangeTest, LookupsTakeTheFirstEntryOfTheirKind) {
  m_exchange.AddFloat("Speed", 2.5f);
  m_exchange.AddInt("Count", 3);
  m_exchange.AddInt("count", 4);
  m_exchange.AddString("Label", "door");
  // Speed exists only as a float, so the integer lookup passes over it and gives 0, as for a
  // missing name.
  EXPECT_EQ(m_exchange.FindInt("Speed"), 0);
  EXPECT_FLOAT_EQ(m_exchange.FindFloat("SPEED"), 2.5f);
  // Names compare without case: 3 and 4 share one, and the entry added first wins.
  EXPECT_EQ(m_exchange.FindInt("COUNT"), 3);
  EXPECT_STREQ(m_exchange.FindString("label"), "door");
  EXPECT_EQ(m_exchange.FindString("Count"), nullptr);
  EXPECT_FLOAT_EQ(m_exchange.FindFloat("Missing"), 0.0f);
  EXPECT_EQ(m_exchange.GetCount(), 4u);
}

TEST_F(DataExchangeTest, FindGeomTurnsAnIntegerIntoItsGeom) {
  m_exchange.AddInt("Target", 5);
  m_exchange.AddInt("Nothing", 6);
  EXPECT_EQ(m_exchange.FindGeom("target"), &m_geom);
  EXPECT_EQ(m_exchange.FindGeom("Nothing"), nullptr);
  EXPECT_EQ(m_exchange.FindGeom("Missing"), nullptr);
}

TEST_F(DataExchangeTest, NamedReferencesUseTheirOwnTypeAndValue) {
  m_exchange.AddReference(CSkeinDataExchange::ThisGeomRefName, 5, "Geom_If");
  m_exchange.AddReference("Door", 77, "List_If");
  Resolve("door", "Geom_If");
  EXPECT_EQ(m_maker.type, "List_If");
  EXPECT_EQ(m_maker.datum, 77u);
}

TEST_F(DataExchangeTest, UnfilledReferencesFallBackToTheScriptsGeom) {
  m_exchange.AddReference(CSkeinDataExchange::ThisGeomRefName, 5, "Geom_If");
  Resolve("Geom_If", "Geom_If");
  EXPECT_EQ(m_maker.type, "Geom_If");
  // No entry is named Geom_If, so reference 5 is resolved and the geom's address becomes the
  // datum.
  EXPECT_EQ(m_maker.datum, reinterpret_cast<uword>(&m_geom));
  // Not an interface type: an empty reference of that type.
  Resolve("SceneRef", "SceneRef");
  EXPECT_EQ(m_maker.type, "SceneRef");
  EXPECT_EQ(m_maker.datum, 0u);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(DataExchangeTest, ReferenceWithoutNameOrOwnGeomIsFatal) {
  Resolve("Geom_If", "Geom_If");
  EXPECT_EQ(m_maker.calls, 0);
  // With no own geom to fall back on, the check fails before the maker is called.
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"thisGeom"});
}

TEST_F(DataExchangeTest, UnsupportedLookupRaises) {
  m_exchange.UnsupportedLookup(1, 2);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION FIX"));
}

}  // namespace
