#pragma once
// The voice name file this run uses, found along the monitor's search order.

#include <string>

// The path of the file in use, or empty when no folder holds one. Looked up afresh on every
// call, so a file put in place while the monitor runs is taken at the next lookup.
[[nodiscard]] std::string CurrentVoiceNameFile();
