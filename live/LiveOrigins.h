#pragma once
// Which web pages may open the live view. A browser sends the page's origin with the WebSocket
// handshake, and any page the user visits could otherwise watch the robot through the user's
// browser; programs that are no browser send none and are let in.

#include <string>
#include <string_view>
#include <vector>

// The Foxglove web app's two origins, and the origin its desktop app sends: that app loads its
// pages from file:// URLs, which its Electron shell sends as "file://". "null" (what a browser
// may send for a local page) stays out: any web site can send it from a sandboxed frame.
inline constexpr const char* kFoxgloveOrigins[] = {"https://app.foxglove.dev",
                                                   "https://studio.foxglove.dev", "file://"};
// An entry of the extra origins that lets every origin in.
inline constexpr const char* kAnyOrigin = "*";

// True when `origin` (empty: no Origin header) may connect: none sent, one of Foxglove's, or one
// of `extra` (compared without regard to case, a trailing slash ignored).
bool OriginAllowed(std::string_view origin, const std::vector<std::string>& extra);
