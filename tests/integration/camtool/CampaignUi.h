#pragma once
// A CommandUi for fault campaigns: the stop test drives the campaign, every message is kept
// with a note of whether it came while the loop was running.

#include <functional>
#include <string>
#include <vector>

#include "camtool/CommandUi.h"

class CampaignUi : public CommandUi {
public:
    // Asked at each stop test; true ends the loop.
    explicit CampaignUi(std::function<bool()> stopTest) : m_stopTest(std::move(stopTest)) {}

    std::vector<std::string> messages;
    int messagesInsideLoop = 0;
    std::string lastStats;

    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        messagesInsideLoop += m_inLoop ? 1 : 0;
    }
    bool AskYesNo(const std::string& text) override {
        ShowMessage(text);
        return true;
    }
    void OpenStatus(const std::string& /*status*/) override { m_inLoop = false; }
    void SetStatus(const std::string& /*status*/) override { m_inLoop = false; }
    void SetStats(const std::string& stats) override { lastStats = stats; }
    void CloseStatus() override { m_inLoop = false; }
    bool StopRequested() override {
        m_inLoop = true;
        return m_stopTest();
    }
    void FlushInput() override { m_inLoop = false; }
    void SaveAddress(const RobotAddress& /*address*/) override {}

private:
    std::function<bool()> m_stopTest;
    bool m_inLoop = false;
};
