/*
 * Blocks the calling thread briefly, so a stop request waits out the pause too.
 */
#include "camtool/CameraPass.h"

#include <chrono>
#include <thread>

void PauseAfterIdlePass() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePassPauseMs));
}
