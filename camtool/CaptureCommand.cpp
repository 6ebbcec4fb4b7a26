#include "camtool/CaptureCommand.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "audio/AudioChunks.h"
#include "camtool/CameraConnection.h"
#include "camtool/CameraPass.h"
#include "link/Protocol.h"

namespace {

bool CanOpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

std::string CantCreateMessage(const std::string& path) {
    return "Can't create AVI file '" + path + "'";
}

int CaptureSoundOnce(RobotLink& link, AviWriter& writer) {
    return FetchAudioChunks(link, [&writer](const std::uint8_t* chunk) {
        // A lost block only leaves a gap in the sound; the capture goes on.
        (void)writer.WriteAudio(chunk + kAudioChunkHeaderBytes);
    });
}

void RunCapture(CameraSession& session, CameraSetup& setup, const RobotAddress& address,
                const std::string& path, const CompressorChooser& choose, CommandUi& ui) {
    RobotLink& link = session.Link();
    AviWriter& writer = session.Writer();
    CaptureStats& stats = session.Stats();
    if (CanOpenForReading(path) && !ui.AskYesNo(kQuestionReplaceFile)) {
        return;
    }
    ui.OpenStatus(kStatusCreating);
    if (!writer.Create(path, setup.recordingRate, setup.displayWidth, setup.displayHeight,
                       setup.audio, choose)) {
        DisconnectRobot(link);
        ui.ShowMessage(CantCreateMessage(path));
        ui.CloseStatus();
        return;
    }
    ui.SetStatus(kStatusConnecting);
    if (!ConnectRobot(link, address, ui)) {
        ui.ShowMessage(kMessageFailedToConnect);
        writer.Close();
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
        if (setup.audio) {
            CaptureSoundOnce(link, writer);
        }
        return written;
    });
    const bool stoppedAtOnce = end == PassesEnd::StoppedAtOnce;
    const bool writeFailed = end == PassesEnd::PassFailed;
    ui.SetStatus(kStatusClosing);
    writer.Close();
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
