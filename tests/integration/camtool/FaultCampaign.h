#pragma once
// A fault campaign on one camera command loop: faults switched on and off between passes, the
// time every pass took, and the most a pass may take by the link's time-outs.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The link gives up on a reply piece once the whole-second clock has moved on by more than 1:
// at most 2 s after the exchange began.
inline constexpr double kLinkPieceTimeoutSeconds = 2.0;
// What a pass needs besides its waits, with room for a loaded two-core machine and sanitizers.
inline constexpr double kPassAllowanceSeconds = 1.0;

// One stretch of a campaign.
struct FaultStep {
    std::string name;
    std::function<void()> begin;  // called at the start of the step's first pass
    int passes = 1;
    // Link time-outs one pass of this step may run into, and other waits it is allowed.
    int waitsPerPass = 0;
    double extraSeconds = 0;
    bool breaksConnection = false;  // the loop cannot get pictures again on this link
    // The step lasts until one of its passes waited on a time-out (at most `passes` passes):
    // a fault on a request that is often answered with "nothing yet" meets a real reply late.
    bool untilAWait = false;

    [[nodiscard]] double BoundSeconds() const {
        return waitsPerPass * kLinkPieceTimeoutSeconds + extraSeconds + kPassAllowanceSeconds;
    }
};

struct StepFigure {
    std::string name;
    int passes = 0;
    double longestSeconds = 0;
    double boundSeconds = 0;
    bool waitExpected = false;  // the step is one that ends on a wait
};

// A pass this long waited on a link time-out: none is shorter than a second.
inline constexpr double kWaitedSeconds = 1.0;

class FaultCampaign {
public:
    using Clock = std::chrono::steady_clock;

    // `frames` counts the pictures the loop has taken so far; `clearFaults` switches every
    // fault off once the steps are done.
    FaultCampaign(std::vector<FaultStep> steps, std::function<int()> frames,
                  std::function<void()> clearFaults);

    // Called at each stop test of the loop (before the first pass and after each one);
    // true when the loop is to end now. Warm-up: two pictures; then the steps in order, each
    // after a picture came since the one before (unless that one broke the connection); then,
    // unless the last step broke the connection, until three more pictures came.
    [[nodiscard]] bool OnPassBoundary();

    [[nodiscard]] std::vector<StepFigure> Figures() const;
    // Pictures arrived again on the same link after the last fault was switched off.
    [[nodiscard]] bool Recovered() const { return m_recovered; }
    [[nodiscard]] bool StepsDone() const {
        return m_phase == Phase::Recovery || m_phase == Phase::Done;
    }
    [[nodiscard]] int Passes() const { return static_cast<int>(m_boundaries.size()) - 1; }
    // "<prefix>stall 36: longest pass 2.51 s of 5.00 s allowed (1 pass)", one a line.
    [[nodiscard]] std::string Report(const std::string& linePrefix) const;

private:
    enum class Phase { WarmUp, Steps, Settling, Recovery, Done };
    void StartStep(std::size_t index);
    void NextStepOrRecovery();
    [[nodiscard]] double LastPassSeconds() const;

    std::vector<FaultStep> m_steps;
    std::function<int()> m_frames;
    std::function<void()> m_clearFaults;
    Phase m_phase = Phase::WarmUp;
    std::size_t m_step = 0;
    int m_passesInStep = 0;
    int m_framesAtStepEnd = 0;
    int m_passesSettling = 0;
    int m_framesAtRecovery = 0;
    int m_passesInRecovery = 0;
    bool m_stepsDone = false;
    bool m_recovered = false;
    std::vector<Clock::time_point> m_boundaries;
    std::vector<int> m_passStep;  // the step each pass ran under, -1 for none
};
