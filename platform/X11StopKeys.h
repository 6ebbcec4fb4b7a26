#pragma once
// The stop keys as the X server knows them, whichever window has (or lost) the focus: the
// Linux counterpart of asking the keyboard's state directly. Kept apart from Qt's headers,
// whose names Xlib's macros would clash with.

#include <optional>

struct StopKeysState {
    bool escape = false;
    bool leftButton = false;
    bool rightButton = false;
};

// display: an Xlib Display*. nullopt when there is none or the server cannot be asked.
[[nodiscard]] std::optional<StopKeysState> QueryX11StopKeys(void* display);
