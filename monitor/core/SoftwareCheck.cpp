/*
 * Sorts a hello reply into one verdict by a chain of early returns, then turns that verdict into
 * the text for the user. Each test may rely on the ones above it having passed, so their order
 * decides which message a reply with several faults gets.
 */
#include "monitor/core/SoftwareCheck.h"

#include <cstring>

namespace {

// The reply's text up to its first zero byte against the signature's text.
bool SignatureTextMatches(const HelloReply& reply) {
    const char* text = reinterpret_cast<const char*>(reply.signature);
    // The size limit stops the comparison at the end of the array even if the reply holds no zero
    // byte.
    return std::strncmp(text, kServerSignature, sizeof reply.signature) == 0;
}

}  // namespace

SoftwareVerdict JudgeRobotSoftware(const HelloReply& reply) {
    if (reply.signature[7] != 0 || !SignatureTextMatches(reply)) {
        return SoftwareVerdict::SilentFailure;
    }
    // A reply with major 3 and stick type 0 ends here as a version mismatch, not as a scripting
    // stick.
    if (reply.major != 2) {
        return SoftwareVerdict::VersionMismatch;
    }
    if (reply.stickType == 0) {
        return SoftwareVerdict::ScriptingStick;
    }
    if (reply.minor < 52) {
        return SoftwareVerdict::OldVersion;
    }
    if (reply.stickType > 4) {
        return SoftwareVerdict::UnknownStick;
    }
    return SoftwareVerdict::Accepted;
}

const char* SoftwareVerdictMessage(SoftwareVerdict verdict) {
    switch (verdict) {
        case SoftwareVerdict::VersionMismatch:
            return "Orvane and Korvalis versions mismatch";
        case SoftwareVerdict::ScriptingStick:
            return "Ferrovel stick detected\nPlease use Tessrel instead";
        case SoftwareVerdict::OldVersion:
            return "Old Orvane version detected\nPlease upgrade to Halcyra 2.52";
        case SoftwareVerdict::UnknownStick:
            return "unknown stick type detected";
        case SoftwareVerdict::Accepted:
        case SoftwareVerdict::SilentFailure:
            return nullptr;
    }
    return nullptr;
}
