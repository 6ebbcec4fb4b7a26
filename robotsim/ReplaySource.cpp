/*
 * Loads the replies of a recorded session into one list per command and hands them out again by
 * their recorded times. Load turns log times into offsets from the earliest reply; Next compares a
 * command's current offset with the time since Restart. Each command has its own cursor, but all
 * share one start time and one round length, which keeps them in step when the session repeats.
 */
#include "robotsim/ReplaySource.h"

#include <algorithm>
#include <limits>

#include "link/Protocol.h"
#include "record/McapReader.h"
#include "record/SessionRecorder.h"

namespace {

constexpr std::uint8_t kReplayedCommands[] = {
    Command::Hello, Command::AudioChunks, Command::Jpeg,     Command::ColorMap,
    Command::Yuv10, Command::SemData,     Command::VoiceDict};

// A round ends a little after its last reply, so the first reply of the next is not due at once.
constexpr std::uint64_t kRoundGapNs = 100'000'000;

}  // namespace

bool ReplaySource::Load(const std::string& path, const Options& options) {
    return Load(path, options, McapReader::Limits{});
}

bool ReplaySource::Load(const std::string& path, const Options& options,
                        const McapReader::Limits& limits) {
    // Everything from an earlier Load is cleared first, so a failed one leaves no old replies to
    // serve.
    m_options = options;
    m_replies.clear();
    m_cursors.clear();
    m_loadError.clear();
    McapReader reader;
    if (!reader.Open(path, limits)) {
        m_loadError = reader.Problem();
        return false;
    }
    std::map<std::uint16_t, std::uint8_t> commandOfChannel;
    McapReader::Message message;
    std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
    while (reader.Next(message)) {
        // The lookup is repeated whenever a message has an unknown channel, since that channel may
        // have been announced only just before it.
        if (commandOfChannel.empty() || !commandOfChannel.count(message.channelId)) {
            // Channels become known as the file is read.
            for (const std::uint8_t command : kReplayedCommands) {
                if (const auto* channel =
                        reader.FindChannel(SessionRecorder::ReplyTopic(command))) {
                    commandOfChannel[channel->id] = command;
                }
            }
        }
        const auto found = commandOfChannel.find(message.channelId);
        if (found == commandOfChannel.end()) {
            continue;
        }
        // The minimum is kept instead of the first message's time, so replies need not be stored
        // in time order and no offset can fall below zero.
        first = std::min(first, message.logTimeNs);
        m_replies[found->second].push_back({message.logTimeNs, std::move(message.data)});
    }
    // A refused file loses all its replies, whereas one damaged after some replies keeps those
    // already read and still loads.
    if (!reader.Refusal().empty()) {
        m_loadError = reader.Refusal();
        m_replies.clear();
        return false;
    }
    std::uint64_t last = 0;
    for (auto& [command, replies] : m_replies) {
        for (Reply& reply : replies) {
            reply.offsetNs -= first;
            last = std::max(last, reply.offsetNs);
        }
    }
    // Replies logged at 5.0, 5.4 and 6.0 s get offsets 0, 0.4 and 1.0 s, and a round lasts 1.1 s.
    m_roundNs = last + kRoundGapNs;
    Restart(Clock::now());
    if (m_replies.empty()) {
        // Damage before the first reply explains the empty replay better than its outcome.
        m_loadError = reader.Problem().empty() ? "no recorded replies in it" : reader.Problem();
        return false;
    }
    return true;
}

void ReplaySource::Restart(Clock::time_point now) {
    m_start = now;
    // Without cursors, each command begins again at reply 0 of round 0.
    m_cursors.clear();
}

std::size_t ReplaySource::Count(std::uint8_t command) const {
    const auto found = m_replies.find(command);
    return found == m_replies.end() ? 0 : found->second.size();
}

std::optional<std::vector<std::uint8_t>> ReplaySource::Next(std::uint8_t command,
                                                            Clock::time_point now) {
    const auto found = m_replies.find(command);
    if (found == m_replies.end() || found->second.empty()) {
        return std::nullopt;
    }
    const std::vector<Reply>& replies = found->second;
    if (command == Command::Hello) {
        // Every connection says hello twice; the recorded hello answers each of them.
        return replies.front().bytes;
    }
    const std::vector<std::uint8_t> nothingYet(kLengthWordBytes, 0);
    Cursor& cursor = m_cursors[command];
    // With once set, the index stays at the end, so each later request takes this branch again.
    if (cursor.index == replies.size()) {
        if (m_options.once) {
            return nothingYet;
        }
        cursor.index = 0;
        // The round count makes a command with few replies wait for the whole session to end
        // before it starts over.
        ++cursor.round;
    }
    const Reply& reply = replies[cursor.index];
    if (m_options.speed > 0) {
        const double elapsedNs =
            std::chrono::duration<double, std::nano>(now - m_start).count() * m_options.speed;
        // With a round of 1.1 s, an offset of 0.4 s in round 1 is due at 1.5 s of recorded time,
        // which at speed 2 comes 0.75 s after the start.
        const double dueNs = static_cast<double>(cursor.round) * static_cast<double>(m_roundNs) +
                             static_cast<double>(reply.offsetNs);
        if (elapsedNs < dueNs) {
            return nothingYet;
        }
    }
    // The cursor moves by one reply per request, so a slow client gets overdue replies one after
    // another and skips none.
    ++cursor.index;
    return reply.bytes;
}
