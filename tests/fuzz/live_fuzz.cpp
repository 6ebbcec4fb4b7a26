// Guards the live server's handling of a viewer's texts: any bytes, in any order, leave a
// viewer whose subscriptions pair each id with one advertised channel and whose queue holds only
// the answers it was owed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "live/ClientMessage.h"
#include "live/LiveViewers.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // One text, or several separated by newlines as if sent one after another.
    (void)ParseClientMessage(input);

    LiveViewers viewers("Korvalis", "", SessionLiveChannels());
    std::set<std::uint32_t> advertised;
    for (const LiveChannel& channel : viewers.Channels()) {
        advertised.insert(channel.id);
    }
    const ViewerId id = viewers.Add();
    LiveViewer* viewer = viewers.Find(id);
    FUZZ_CHECK(viewer != nullptr);
    const std::size_t greeting = viewer->QueuedMessages();

    std::size_t texts = 0;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        ++texts;
        if (viewers.HandleClientText(id, input.substr(start, end - start)) ==
            LiveViewers::Outcome::Close) {
            break;
        }
        start = end + 1;
    }

    std::set<std::uint32_t> channels;
    for (const auto& [subscriptionId, channelId] : viewer->Subscriptions()) {
        FUZZ_CHECK(advertised.count(channelId) == 1);
        FUZZ_CHECK(channels.insert(channelId).second);  // one subscription per channel
        std::uint32_t back = 0;
        FUZZ_CHECK(viewer->SubscriptionFor(channelId, back) && back == subscriptionId);
    }
    FUZZ_CHECK(viewer->Subscriptions().size() <= advertised.size());
    // At most one status answer for each text, and nothing else queued.
    FUZZ_CHECK(viewer->QueuedMessages() <= greeting + texts);
    FUZZ_CHECK(viewer->DroppedPictures() == 0);
    return 0;
}
