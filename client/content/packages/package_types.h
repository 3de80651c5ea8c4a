#pragma once
// The content packages' component types: LanguageData (the unpacking screen's texts).

namespace corva {

// Called at start-up and by the test fixtures that need the types; again is harmless.
void RegisterPackageTypes();

}  // namespace corva
