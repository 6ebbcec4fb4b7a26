#pragma once
// Stop requests for loops that run inside a button handler: an application-wide event filter
// records whether Escape, the left or the right mouse button is held down. While a loop runs,
// keyboard and mouse input is swallowed so that it never reaches the windows underneath;
// windows still repaint when the loop pumps events.

namespace InputState {

// Installs the filter on the application; call once after QApplication exists.
void Install();

// From now until EndLoop, keyboard and mouse input is recorded and swallowed.
void BeginLoop();
// Handles pending events (paint, timers) once; input is recorded and swallowed.
void PumpEvents();
// True while Escape, the left or the right mouse button is held down.
[[nodiscard]] bool StopKeysDown();
// True when Escape, the left or the right mouse button went down since BeginLoop, even if it
// was let go again.
[[nodiscard]] bool StopPressedSinceBeginLoop();
// Drops every keyboard and mouse event still pending and lets input through again.
void EndLoop();

}  // namespace InputState
