#include "camtool/CaptureCommand.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/AudioChunks.h"
#include "camtool/CameraConnection.h"
#include "camtool/CaptureStats.h"
#include "camtool/FrameCompose.h"
#include "camtool/LanTest.h"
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

// One pass: the picture composed and written when one arrived, then the sound. False when the
// picture could not be written.
bool CapturePass(RobotLink& link, AviWriter& writer, CameraSetup& setup, CommandUi& ui) {
    bool written = true;
    link.FetchFrame();
    const bool arrived = ComposeLatestFrame(setup);
    if (arrived) {
        written = writer.WriteVideo(setup.displayBuffer.data());
    }
    // Failed fetches show as they happen: a robot gone quiet must not leave the window reading
    // like a capture that is going well. The frames shown are those the file holds.
    TheCaptureStats().UpdateRecording(ui, writer.VideoCount(), writer.FileBytes());
    if (setup.audio) {
        CaptureSoundOnce(link, writer);
    }
    if (!arrived) {
        // A robot that fails or has nothing yet is asked again a little later, not at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePassPauseMs));
    }
    return written;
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

void RunCapture(RobotLink& link, AviWriter& writer, CameraSetup& setup, const RobotAddress& address,
                const std::string& path, const CompressorChooser& choose, CommandUi& ui) {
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
    if (!ConnectRobot(link, setup, address, ui)) {
        ui.ShowMessage(kMessageFailedToConnect);
        writer.Close();
        ui.CloseStatus();
        return;
    }
    ui.SetStatus(kStatusCapturing);
    TheCaptureStats().Reset(&link);
    bool writeFailed = false;
    const bool stoppedAtOnce = ui.StopRequested();
    if (!stoppedAtOnce) {
        do {
            writeFailed = !CapturePass(link, writer, setup, ui);
        } while (!writeFailed && !ui.StopRequested());
    }
    ui.SetStatus(kStatusClosing);
    writer.Close();
    if (!stoppedAtOnce) {
        // The final count: frames lost to a failed write are no longer counted.
        TheCaptureStats().UpdateRecording(ui, writer.VideoCount(), writer.FileBytes());
    }
    if (writeFailed) {
        ui.ShowMessage(kMessageDiskFull);
    }
    ui.CloseStatus();
    ui.FlushInput();
    DisconnectRobot(link);
}
