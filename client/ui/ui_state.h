#pragma once
// The UI module's process-wide state back to its start (the changers' default sprite, the
// banned-word filter); tests call it between cases.

namespace corva::ui {

void ResetUiState();

}  // namespace corva::ui
