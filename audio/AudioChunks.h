#pragma once
// How many whole audio chunks a reply to the audio request carries.

// 1 to 10 when replyLength is exactly that many chunks; 0 for a failed request (-1), an empty
// reply and any length that is not a whole number of chunks, all of which are dropped whole.
[[nodiscard]] int AudioChunksInReply(int replyLength);
