/*
 * Drives a list of faults from the stop test of a camera loop and times every pass between two
 * such tests. OnPassBoundary is the engine: it waits for warm-up pictures, starts a step, ends it
 * after its passes, waits for a fresh picture and goes on, then watches the recovery. Each call
 * stores a time and the step now in force under the same index. Figures and Report work from these
 * two lists afterwards, so they are meant for when the loop has ended.
 */
#include "tests/integration/camtool/FaultCampaign.h"

#include <algorithm>
#include <cstdio>

namespace {

// Pictures needed before the first fault, so that the faults meet a loop known to work.
constexpr int kWarmUpFrames = 2;
constexpr int kRecoveryFrames = 3;
// After a broken connection no picture can be waited for, so the loop is watched for this many
// passes and then ended.
constexpr int kPassesAfterBreak = 3;
// A loop that never gets going (or never recovers) still ends, and the test then fails.
constexpr int kMaxPasses = 3000;
// Limits the wait for a picture after a single step as well as the final recovery.
constexpr int kMaxRecoveryPasses = 400;

}  // namespace

// Starts nothing. The first step begins only after the warm-up, and an empty list goes from there
// straight to the recovery.
FaultCampaign::FaultCampaign(std::vector<FaultStep> steps, std::function<int()> frames,
                             std::function<void()> clearFaults)
    : m_steps(std::move(steps)),
      m_frames(std::move(frames)),
      m_clearFaults(std::move(clearFaults)) {}

// The old faults go before the new one is set, so only one step's fault is in force. An empty
// begin is allowed; calling it would throw.
void FaultCampaign::StartStep(std::size_t index) {
    m_step = index;
    m_passesInStep = 0;
    m_clearFaults();
    if (m_steps[index].begin) {
        m_steps[index].begin();
    }
}

// Called once before a pass is counted, so Passes() is 0 at the first call. A phase change made
// here takes effect for the pass that follows.
bool FaultCampaign::OnPassBoundary() {
    m_boundaries.push_back(Clock::now());
    if (Passes() >= kMaxPasses) {
        m_phase = Phase::Done;
    }
    switch (m_phase) {
        case Phase::WarmUp:
            if (m_frames() >= kWarmUpFrames) {
                NextStepOrRecovery();
            }
            break;
        case Phase::Steps:
            // The pass just ended is counted first, so a step with passes = 1 ends at the boundary
            // after the one that started it. A step with untilAWait ends sooner, once a pass has
            // lasted 1 s or more.
            if (++m_passesInStep >= m_steps[m_step].passes ||
                (m_steps[m_step].untilAWait && LastPassSeconds() >= kWaitedSeconds)) {
                m_clearFaults();
                m_framesAtStepEnd = m_frames();
                m_passesSettling = 0;
                // Late bytes of the fault may spoil a pass or two; the next fault starts on a
                // link that delivers pictures again, so that it meets the request it is for.
                m_phase = m_steps[m_step].breaksConnection ? Phase::Steps : Phase::Settling;
                // After a broken connection the next step starts at once, since waiting for a
                // picture would only use up the settling limit. This is how RestartSim follows
                // KillSim.
                if (m_phase == Phase::Steps) {
                    ++m_step;
                    NextStepOrRecovery();
                }
            }
            break;
        case Phase::Settling:
            if (m_frames() > m_framesAtStepEnd) {
                ++m_step;
                NextStepOrRecovery();
            } else if (++m_passesSettling >= kMaxRecoveryPasses) {
                m_phase = Phase::Done;
            }
            break;
        case Phase::Recovery:
            ++m_passesInRecovery;
            break;
        case Phase::Done:
            break;
    }
    // Stands after the switch so that it also sees a recovery entered in this very call. Entered
    // with 7 pictures, it ends as recovered at 10. If the last step broke the connection, it ends
    // after three passes and m_recovered stays false.
    if (m_phase == Phase::Recovery) {
        const bool broken = !m_steps.empty() && m_steps.back().breaksConnection;
        if (!broken && m_frames() >= m_framesAtRecovery + kRecoveryFrames) {
            m_recovered = true;
            m_phase = Phase::Done;
        } else if ((broken && m_passesInRecovery >= kPassesAfterBreak) ||
                   m_passesInRecovery >= kMaxRecoveryPasses) {
            m_phase = Phase::Done;
        }
    }
    // Stored after the phase has been settled, so the entry describes the coming pass and keeps
    // the index of its starting boundary. Warm-up, settling and recovery passes get -1 and are not
    // measured.
    m_passStep.push_back(m_phase == Phase::Steps ? static_cast<int>(m_step) : -1);
    return m_phase == Phase::Done;
}

// Needs the current boundary to be stored already, as OnPassBoundary does first. With a single
// boundary no pass has ended yet and the result is 0.
double FaultCampaign::LastPassSeconds() const {
    const std::size_t count = m_boundaries.size();
    if (count < 2) {
        return 0;
    }
    return std::chrono::duration<double>(m_boundaries[count - 1] - m_boundaries[count - 2]).count();
}

// Starts step m_step, or the recovery when there is none left.
void FaultCampaign::NextStepOrRecovery() {
    if (m_step < m_steps.size()) {
        m_phase = Phase::Steps;
        StartStep(m_step);
        return;
    }
    m_clearFaults();
    m_phase = Phase::Recovery;
    m_stepsDone = true;
    // Taken after the faults are off, so only later pictures count towards the recovery.
    m_framesAtRecovery = m_frames();
}

// Every step gets an entry, even one that never ran; its passes stay 0, which the tests treat as a
// failure.
std::vector<StepFigure> FaultCampaign::Figures() const {
    std::vector<StepFigure> figures;
    for (const FaultStep& step : m_steps) {
        figures.push_back(StepFigure{step.name, 0, 0, step.BoundSeconds(), step.untilAWait});
    }
    // Pass i runs from boundary i to boundary i + 1, under the step set at boundary i.
    for (std::size_t i = 0; i + 1 < m_boundaries.size(); ++i) {
        const int step = m_passStep[i];
        if (step < 0) {
            continue;
        }
        const std::chrono::duration<double> took = m_boundaries[i + 1] - m_boundaries[i];
        StepFigure& figure = figures[static_cast<std::size_t>(step)];
        ++figure.passes;
        figure.longestSeconds = std::max(figure.longestSeconds, took.count());
    }
    return figures;
}

std::string FaultCampaign::Report(const std::string& linePrefix) const {
    std::string text;
    for (const StepFigure& figure : Figures()) {
        char line[256];
        std::snprintf(line, sizeof line, "%s%s: longest pass %.2f s of %.2f s allowed (%d %s)\n",
                      linePrefix.c_str(), figure.name.c_str(), figure.longestSeconds,
                      figure.boundSeconds, figure.passes, figure.passes == 1 ? "pass" : "passes");
        text += line;
    }
    return text;
}
