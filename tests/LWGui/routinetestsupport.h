// Routines and heroes of the window tests set up as a scene's load does: their properties written
// in code and read by them.
#pragma once

#include <functional>

class DBLKWriter;
class ZEventBase;
class ZLWHERO;

// The routine reads the properties (closed by a group), as a loaded game makes it again: it runs no
// event.
void ReadRoutineProperties(ZEventBase* routine, const std::function<void(DBLKWriter&)>& properties);
// The routine reads the properties, then runs its init and start events.
void ReadAndStartRoutine(ZEventBase* routine, const std::function<void(DBLKWriter&)>& properties);

// The hero reads the properties of a single-player hero (its sections empty, player number 1), then
// runs its pre-initialisation.
void SetUpSinglePlayerHero(ZLWHERO* hero);
