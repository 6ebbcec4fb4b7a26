#pragma once
// The CommandUi a command sees on its own thread: every call reaches the user-interface
// thread's CommandUi through the hand-off, in the order made. Messages, questions and input
// flushes wait for their answer; status and statistics are left to be shown (of the statistics
// only the newest). The stop keys are read on the user-interface thread whenever it handles
// events, so a stop pressed while a pass waits for the robot ends the loop at the pass's end.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "camtool/CommandUi.h"
#include "camtool/NewestOnly.h"
#include "platform/HandOff.h"

class RelayedCommandUi : public CommandUi {
public:
    RelayedCommandUi(CommandUi& inner, HandOff& onUi) : m_inner(inner), m_onUi(onUi) {}

    // For tests that act between passes: called on the user-interface thread at every stop
    // test, just before the keys are read there. Set before the command starts.
    void SetPassHook(std::function<void()> hook) { m_passHook = std::move(hook); }

    // The command's thread.
    void ShowMessage(const std::string& text) override;
    [[nodiscard]] bool AskYesNo(const std::string& text) override;
    void OpenStatus(const std::string& status) override;
    void SetStatus(const std::string& status) override;
    void SetStats(const std::string& stats) override;
    void CloseStatus() override;
    // The first test of a loop, and every one while a pass hook is set, waits for the keys as
    // the user-interface thread reads them; the others read what it saw last.
    [[nodiscard]] bool StopRequested() override;
    void FlushInput() override;
    void SaveAddress(const RobotAddress& address) override;

    // The user-interface thread, each time it has handled events while the command runs.
    void WatchStopKeys();

    // The command's thread, as it starts and as it ends. In between, the longest stretch it
    // worked between two stop tests or waits for the user-interface thread: how long that
    // thread would have stood still had it run the command itself, handling its events only
    // there.
    void MarkCommandStart();
    void MarkCommandEnd();
    [[nodiscard]] double LongestStretchMs() const { return m_longestStretchMs; }

private:
    using Clock = std::chrono::steady_clock;

    // User-interface thread: the loop is over or a box takes the input; stop keys no longer
    // count until the next loop asks.
    void StopWatching();
    // The command's thread: runs work there and waits for it, outside the stretches.
    void CallOnUi(const std::function<void()>& work);
    void EndStretch();

    CommandUi& m_inner;
    HandOff& m_onUi;
    std::function<void()> m_passHook;
    bool m_loopAsked = false;         // command's thread: the running loop has asked once
    bool m_watching = false;          // user-interface thread
    std::atomic<bool> m_stop{false};  // set on the user-interface thread, kept until a flush
    NewestOnly<std::string> m_stats;  // on its way to the user-interface thread
    std::string m_statsShown;         // user-interface thread
    Clock::time_point m_stretchStart = Clock::now();  // the command's thread
    double m_longestStretchMs = 0;                    // the command's thread
};
