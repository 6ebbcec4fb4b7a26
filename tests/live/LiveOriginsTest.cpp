// Guards which web origins may open the live view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/LiveOrigins.h"

namespace {

struct OriginCase {
    const char* origin;
    std::vector<std::string> extra;
    bool allowed;
};

TEST(OriginAllowed, LetsInNoOriginFoxgloveAndTheNamedOnesOnly) {
    const std::vector<OriginCase> cases = {
        {"", {}, true},  // no Origin header: a program, not a web page
        {"https://app.foxglove.dev", {}, true},
        {"https://studio.foxglove.dev", {}, true},
        {"file://", {}, true},  // Foxglove's desktop app
        {"HTTPS://App.Foxglove.dev", {}, true},
        {"http://app.foxglove.dev", {}, false},  // not the https page
        {"https://app.foxglove.dev.evil.example", {}, false},
        {"https://evil.example/https://app.foxglove.dev", {}, false},
        {"https://app.foxglove.dev:8443", {}, false},
        {"null", {}, false},  // sandboxed frames and data: pages
        {"file:///home/user/page.html", {}, false},
        {"http://localhost:8080", {}, false},
        {"http://localhost:8080", {"http://localhost:8080"}, true},
        {"http://localhost:8080", {"http://localhost:8080/"}, true},
        {"http://localhost:8081", {"http://localhost:8080"}, false},
        {"http://localhost:8080", {"http://localhost"}, false},
        {"http://LOCALHOST:8080", {"http://localhost:8080"}, true},
        {"https://evil.example", {"*"}, true},
        {"null", {"http://localhost:8080", "*"}, true},
        {"https://evil.example", {""}, false},  // an empty entry names nothing
    };
    for (const OriginCase& c : cases) {
        EXPECT_EQ(OriginAllowed(c.origin, c.extra), c.allowed)
            << "origin \"" << c.origin << "\" with " << c.extra.size() << " extra";
    }
}

}  // namespace
