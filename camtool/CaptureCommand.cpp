#include "camtool/CaptureCommand.h"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include "audio/AudioChunks.h"
#include "camtool/CameraConnection.h"
#include "camtool/CameraPass.h"
#include "link/Protocol.h"

namespace {

// Only a regular file is recorded into or replaced: anything else (a device, a FIFO, which
// would even block the check for an existing file, a folder) is refused before any question.
// A link counts as what it leads to.
bool NamesSomethingElseThanAFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return !S_ISREG(info.st_mode);
    }
    return lstat(path.c_str(), &info) == 0;  // a link to nothing
}

bool CanOpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

std::string CantCreateMessage(const std::string& path, int error) {
    std::string text = "Can't create AVI file '" + path + "'";
    if (error != 0) {
        text += ": " + std::error_code(error, std::generic_category()).message();
    }
    return text;
}

std::string NotARegularFileMessage(const std::string& path) {
    return CantCreateMessage(path) + ": not a regular file";
}

int CaptureSoundOnce(RobotLink& link, AviWriter& writer) {
    bool failed = false;
    const int blocks = FetchAudioChunks(link, [&writer, &failed](const std::uint8_t* chunk) {
        failed = failed || !writer.WriteAudio(chunk + kAudioChunkHeaderBytes);
    });
    return failed ? -1 : blocks;
}

void RunCapture(CameraSession& session, CameraSetup& setup, const RobotAddress& address,
                const std::string& path, const CompressorChooser& choose, CommandUi& ui) {
    RobotLink& link = session.Link();
    AviWriter& writer = session.Writer();
    CaptureStats& stats = session.Stats();
    if (NamesSomethingElseThanAFile(path)) {
        ui.ShowMessage(NotARegularFileMessage(path));
        return;
    }
    if (CanOpenForReading(path) && !ui.AskYesNo(kQuestionReplaceFile)) {
        return;
    }
    ui.OpenStatus(kStatusCreating);
    const std::optional<CompressorChoice> choice = choose ? choose() : std::nullopt;
    if (!choice) {
        // The user's answer, not a failure: nothing to report and nothing made.
        ui.CloseStatus();
        return;
    }
    if (!writer.Create(
            path, setup.recordingRate, setup.displayWidth, setup.displayHeight, setup.audio,
            [&choice] { return choice; }, AviNaming::OnPublish)) {
        DisconnectRobot(link);
        ui.ShowMessage(CantCreateMessage(path, writer.CreateError()));
        ui.CloseStatus();
        return;
    }
    ui.SetStatus(kStatusConnecting);
    const RobotConnection connection = ConnectRobotFor(link, address, ui);
    if (connection != RobotConnection::Ready) {
        // Only a robot that answered gives the file its name: a capture that never reached one
        // leaves no file to be refused next time, and a file it was to replace stays whole.
        if (connection == RobotConnection::OldVersion) {
            (void)writer.Publish();
        }
        (void)writer.Close();  // a file without frames: its closing has nothing to lose
        ui.ShowMessage(kMessageFailedToConnect);
        ui.CloseStatus();
        return;
    }
    if (!writer.Publish()) {
        const int error = writer.CreateError();
        writer.Discard();
        DisconnectRobot(link);
        ui.ShowMessage(CantCreateMessage(path, error));
        ui.CloseStatus();
        return;
    }
    ui.SetStatus(kStatusCapturing);
    stats.Reset(&link);
    const PassesEnd end = RunPasses(session, setup, FrameUse::Compose, ui, [&](bool arrived) {
        // Swapped, not copied: the buffer that comes back holds an earlier frame, which the
        // next compose brings up to date.
        const bool written = !arrived || writer.WriteVideoSwap(setup.displayBuffer);
        // Failed fetches show as they happen: a robot gone quiet must not leave the window
        // reading like a capture that is going well. The frames shown are those the file holds.
        stats.UpdateRecording(ui, writer.VideoCount(), writer.FileBytes());
        const bool soundWritten = !setup.audio || CaptureSoundOnce(link, writer) >= 0;
        return written && soundWritten;
    });
    const bool stoppedAtOnce = end == PassesEnd::StoppedAtOnce;
    ui.SetStatus(kStatusClosing);
    const bool closed = writer.Close();
    const bool writeFailed = end == PassesEnd::PassFailed || !closed;
    if (!stoppedAtOnce) {
        // The final count: frames lost to a failed write are no longer counted.
        stats.UpdateRecording(ui, writer.VideoCount(), writer.FileBytes());
    }
    if (writeFailed) {
        ui.ShowMessage(kMessageDiskFull);
    }
    ui.CloseStatus();
    ui.FlushInput();
    DisconnectRobot(link);
}
