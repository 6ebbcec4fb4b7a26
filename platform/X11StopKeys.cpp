/*
 * Asks the X server for its current key map and pointer mask.
 */
#include "platform/X11StopKeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

std::optional<StopKeysState> QueryX11StopKeys(void* display) {
    auto* x = static_cast<Display*>(display);
    if (x == nullptr) {
        return std::nullopt;
    }
    char keys[32] = {};
    XQueryKeymap(x, keys);
    StopKeysState state;
    const KeyCode escape = XKeysymToKeycode(x, XK_Escape);
    // Keycode 0 means no key carries Escape; it then counts as up.
    if (escape != 0) {
        // One bit per keycode: keycode 9 is bit 1 of byte 1.
        state.escape = (keys[escape / 8] & (1 << (escape % 8))) != 0;
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // Zero means the pointer is on another screen; both buttons stay false.
    if (XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &mask) != 0) {
        state.leftButton = (mask & Button1Mask) != 0;
        state.rightButton = (mask & Button3Mask) != 0;
    }
    return state;
}
