/*
 * Fits the display to the screen's full width, or to its full height when that would not leave the
 * picture shorter than the screen.
 */
#include "camtool/PreviewGeometry.h"

ScreenRect PreviewGeometry(int screenWidth, int screenHeight, int displayWidth, int displayHeight,
                           bool keepAspectRatio) {
    if (!keepAspectRatio || displayWidth <= 0 || displayHeight <= 0) {
        return {0, 0, screenWidth, screenHeight};
    }
    // On 1920 x 1080, a 176 x 144 display gives 1570 here, so the height decides: 1320 wide at x
    // 300.
    const int fittedHeight = displayHeight * screenWidth / displayWidth;
    if (fittedHeight < screenHeight) {
        return {0, (screenHeight - fittedHeight) / 2, screenWidth, fittedHeight};
    }
    const int fittedWidth = displayWidth * screenHeight / displayHeight;
    return {(screenWidth - fittedWidth) / 2, 0, fittedWidth, screenHeight};
}
