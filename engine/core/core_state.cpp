/*
 * Core state added later needs its reset called here, or it leaks between tests.
 */
#include "engine/core/core_state.h"

#include "engine/core/application.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"

namespace engine {

void ResetCoreState() {
    Time::Reset();
    Application::Reset();
    Screen::Reset();
    Prefs::DeleteAll();
}

}  // namespace engine
