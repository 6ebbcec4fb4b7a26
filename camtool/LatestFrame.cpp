/*
 * Holds one process-wide frame slot and an error counter; a frame is copied in only while the
 * slot's ready flag is clear.
 */
#include "camtool/LatestFrame.h"

#include <algorithm>
#include <cstring>

LatestFrameSlot& LatestFrame() {
    static LatestFrameSlot s_slot;
    return s_slot;
}

int& LinkErrorCount() {
    static int s_count = 0;
    return s_count;
}

void OnFrame(const FrameBuffer& picture, const ColorDetectMap* map) {
    LatestFrameSlot& slot = LatestFrame();
    if (slot.ready) {
        return;
    }
    // Clamped before the cast, since a negative length would become a huge size.
    const int length = std::clamp(slot.frameLength, 0, kFrameBytes);
    std::memcpy(slot.picture.data(), picture.data(), static_cast<std::size_t>(length));
    if (map != nullptr) {
        slot.map = *map;
    }
    slot.ready = true;
}

void OnLinkError(const char* /*message*/) {
    ++LinkErrorCount();
}
