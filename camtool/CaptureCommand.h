#pragma once
// Recording the composed picture, and the robot's sound when chosen, into an AVI file until a
// stop is requested or a write (picture, sound, headers or the closing indexes) fails.

#include <cstdint>
#include <string>

#include "avi/AviWriter.h"
#include "camtool/CameraSession.h"
#include "camtool/CameraSetup.h"
#include "camtool/CommandUi.h"
#include "link/RobotLink.h"

inline constexpr char kQuestionReplaceFile[] = "File exists, replace ?";
inline constexpr char kMessageDiskFull[] = "Error saving AVI file - disk may be full";
inline constexpr char kStatusCreating[] = "Creating AVI file";
inline constexpr char kStatusConnecting[] = "Connecting";
inline constexpr char kStatusCapturing[] = "Capturing";
inline constexpr char kStatusClosing[] = "Closing";

// "Can't create AVI file '<path>'", followed by ": <the system's reason>" when a system call
// failed with the errno value `error`.
[[nodiscard]] std::string CantCreateMessage(const std::string& path, int error = 0);
// "Can't create AVI file '<path>': not a regular file"
[[nodiscard]] std::string NotARegularFileMessage(const std::string& path);

// The sound of one pass: one request for chunks, each whole chunk's PCM written as a block.
// Returns the number of blocks written, or -1 when one could not be (the chunks after it are
// not written).
int CaptureSoundOnce(RobotLink& link, AviWriter& writer);

// The whole command after the dialog's input was checked: the replace question, the file,
// the connection, the loop and the closing, with every message on the way. A Cancel of the
// compressor question ends it without a word; the file takes its name only once the robot
// answered its hello. Uses the session's link, writer and statistics.
void RunCapture(CameraSession& session, CameraSetup& setup, const RobotAddress& address,
                const std::string& path, const CompressorChooser& choose, CommandUi& ui);
