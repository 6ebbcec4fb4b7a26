#pragma once
// Lumivor's command line: the dialog by default, or a LAN test or a capture run without
// windows, for scripts and for machines without a display.

#include <optional>
#include <string>
#include <vector>

#include "avi/FrameCompressor.h"
#include "camtool/CameraSetup.h"
#include "platform/AddressText.h"

struct HeadlessOptions {
    enum class Mode { Dialog, Help, Version, TestLan, Capture } mode = Mode::Dialog;
    std::string file;                     // the AVI file of a capture
    std::optional<RobotAddress> address;  // else the stored one, else 10.0.1.100
    PictureKind pictureKind = PictureKind::Yuv10;
    ColourMode colourMode = ColourMode::None;
    bool audio = true;
    CompressorChoice compressor;
    std::optional<double> seconds;  // stop after this long
    std::optional<int> frames;      // stop after this many pictures
    bool overwrite = false;         // answer Yes to "File exists, replace ?"
};

// The arguments after the program name. False with a one-line reason on a bad command line.
[[nodiscard]] bool ParseHeadlessOptions(const std::vector<std::string>& args,
                                        HeadlessOptions& options, std::string& error);

[[nodiscard]] std::string HeadlessUsage();
