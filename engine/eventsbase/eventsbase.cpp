#include "engine/eventsbase/eventsbase.h"

// The library is linked whole (lw_link_engine): its units and their records are kept without help.
void EventsBaseLink() {}
