#pragma once
// A CommandUi for tests: records every message, status and statistics text, answers the
// replace question as told and asks the loop to stop after a number of pictures or passes.

#include <functional>
#include <string>
#include <vector>

#include "camtool/CaptureStats.h"
#include "camtool/CommandUi.h"

class RecordingUi : public CommandUi {
public:
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<std::string> stats;
    std::vector<RobotAddress> savedAddresses;
    bool answerYes = true;
    int stopAfterFrames = 1 << 30;
    const CaptureStats* frameStats = nullptr;  // whose frames stopAfterFrames counts
    int stopAfterPasses = 1 << 30;
    std::function<bool()> stopWhen;  // asked once a pass as well, when set
    int stopChecks = 0;
    bool statusOpen = false;
    int flushes = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        messages.push_back(text);
        return answerYes;
    }
    void OpenStatus(const std::string& status) override {
        statusOpen = true;
        statuses.push_back(status);
    }
    void SetStatus(const std::string& status) override { statuses.push_back(status); }
    void SetStats(const std::string& text) override { stats.push_back(text); }
    void CloseStatus() override { statusOpen = false; }
    bool StopRequested() override {
        // The first check comes before the first pass.
        return stopChecks++ >= stopAfterPasses ||
               (frameStats != nullptr && frameStats->Frames() >= stopAfterFrames) ||
               (stopWhen && stopWhen());
    }
    void FlushInput() override { ++flushes; }
    void SaveAddress(const RobotAddress& address) override { savedAddresses.push_back(address); }
};
