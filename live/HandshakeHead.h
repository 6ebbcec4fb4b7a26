#pragma once
// A viewer's opening handshake as it arrives, before the WebSocket layer reads it: where its
// head ends, which web origin sent it, and the answer to a page whose origin may not watch.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The refused page's answer says what would let it in, as a browser shows it to its user.
inline constexpr const char* kRefusedOriginBody =
    "This page's origin may not watch; start Korvalis with --live-origin ORIGIN to let it.\n";

// The length of the head, up to and with the empty line that ends it; 0 while it has not ended.
[[nodiscard]] std::size_t HandshakeHeadLength(std::string_view bytes);

// The values of the head's Origin lines (the name in any case, blanks around the value
// trimmed), in their order; none for a program that is no browser.
[[nodiscard]] std::vector<std::string> HandshakeOrigins(std::string_view head);

// The whole HTTP answer to a refused origin: 403 with kRefusedOriginBody, then the close.
[[nodiscard]] std::string RefusedOriginAnswer();
