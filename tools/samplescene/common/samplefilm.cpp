/*
 * Both builders pass the scene a callback that looks up references once every object is in place,
 * so the indices may still be unset at the call.
 */
#include "tools/samplescene/common/samplefilm.h"

#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"

int SampleFilm::List(SampleWindowScene& s, const char* name, const std::vector<const int*>& entries,
                     SampleWindowScene::Fill routines) {
  // The capture copies the pointers, not the indices behind them, so those ints must outlive this
  // call.
  return s.Add(name, ZLIST::TypeId, -1, {}, [&s, entries, routines](DBLKWriter& w) {
    std::vector<u32> refs;
    for (const int* entry : entries) refs.push_back(s.Ref(*entry));
    SampleWindowScene::WriteRefTab(w, refs);
    w.WriteGroup();
    if (routines) routines(w);
  });
}

int SampleFilm::Control(SampleWindowScene& s, const int& cuts, const int& companions, const char* next) {
  // Both indices are captured by reference, so a temporary passed for either would dangle.
  const int film = s.Add("Film", GEOMTYPE_ZSTDOBJ, -1, {}, [&s, &cuts, &companions, next](DBLKWriter& w) {
    w.WriteGeomRef(s.Ref(cuts));
    w.WriteGeomRef(s.Ref(companions));
    w.WriteLong(0);
    w.WriteString(next);
    w.WriteBool(false);
    w.WriteGroup();
  });
  s.scene()[film].routines = {{"MovieControl", 0.0f}};
  return film;
}
