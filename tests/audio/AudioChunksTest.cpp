// Guards which audio replies are played and recorded: only whole numbers of 1 to 10 chunks.

#include <gtest/gtest.h>

#include <climits>

#include "audio/AudioChunks.h"

namespace {

TEST(AudioChunksInReply, CountsOnlyWholeChunksUpToTen) {
    struct Case {
        int replyLength;
        int chunks;
    };
    const Case cases[] = {
        {-1, 0},    {0, 0},     {1, 0},       {2055, 0},    {2056, 1},
        {2057, 0},  {4112, 2},  {4113, 0},    {6168, 3},    {20560, 10},
        {20561, 0}, {22616, 0}, {INT_MAX, 0}, {INT_MIN, 0}, {-2056, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioChunksInReply(c.replyLength), c.chunks) << "reply of " << c.replyLength;
    }
}

}  // namespace
