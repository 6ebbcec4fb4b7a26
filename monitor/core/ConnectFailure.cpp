/*
 * Turns the link's failure codes and the software check's verdict into a ConnectFailure, and that
 * into a sentence for the user. The first three functions each serve one stage of connecting:
 * opening, the second hello, and the check of the reply. ConnectFailureText then words the result,
 * taking version and stick type from the reply that was judged. ExchangeFailureText stands apart
 * and words a LinkFailure directly, for a connection that had already been made. Nothing is stored
 * here, so the calls depend on no order.
 */
#include "monitor/core/ConnectFailure.h"

#include "link/SocketIo.h"

namespace {

// The numbers are joined without padding: major 2 and minor 5 give "2.5", not "2.05".
std::string VersionText(const HelloReply& hello) {
    return std::to_string(unsigned{hello.major}) + '.' + std::to_string(unsigned{hello.minor});
}

}  // namespace

ConnectFailure ConnectFailureOfOpen(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::SocketAlloc:
            return ConnectFailure::NoSocket;
        case LinkFailure::Refused:
            return ConnectFailure::Refused;
        case LinkFailure::ConnectTimedOut:
            return ConnectFailure::ConnectTimedOut;
        case LinkFailure::Unreachable:
            return ConnectFailure::Unreachable;
        case LinkFailure::ConnectFailed:
            return ConnectFailure::ConnectFailed;
        case LinkFailure::WrongSignature:
            return ConnectFailure::WrongSignature;
        case LinkFailure::WrongVersion:
            return ConnectFailure::WrongVersion;
        // Opening also exchanges a hello, so what is not a connect, signature or version failure
        // follows the rules of the second hello: SendFailed becomes HelloNotSent here too.
        default:
            return ConnectFailureOfSecondHello(failure);
    }
}

ConnectFailure ConnectFailureOfSecondHello(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::SendFailed:
            return ConnectFailure::HelloNotSent;
        case LinkFailure::TimedOut:
            return ConnectFailure::NoHelloReply;
        // Everything but a failed send or a time-out ends here, so a new LinkFailure value reads
        // as a closed connection until it gets a case of its own.
        default:
            return ConnectFailure::ClosedDuringHello;
    }
}

ConnectFailure ConnectFailureOfVerdict(SoftwareVerdict verdict) {
    switch (verdict) {
        case SoftwareVerdict::Accepted:
            return ConnectFailure::None;
        case SoftwareVerdict::SilentFailure:
            return ConnectFailure::WrongSignature;
        case SoftwareVerdict::VersionMismatch:
            return ConnectFailure::WrongVersion;
        case SoftwareVerdict::ScriptingStick:
            return ConnectFailure::ScriptingStick;
        case SoftwareVerdict::OldVersion:
            return ConnectFailure::OldVersion;
        case SoftwareVerdict::UnknownStick:
            return ConnectFailure::UnknownStick;
    }
    // The switch has no default, so a compiler can warn when a verdict is added without a case;
    // this line serves only a value outside the enumerators.
    return ConnectFailure::WrongSignature;
}

std::string ConnectFailureText(ConnectFailure failure, const HelloReply& hello) {
    switch (failure) {
        case ConnectFailure::None:
            return {};
        case ConnectFailure::NoSocket:
            return "no network socket could be made";
        case ConnectFailure::Refused:
            return "nothing is listening there (connection refused)";
        case ConnectFailure::ConnectTimedOut:
            // Integer division drops a part of a second: a limit of 2500 ms would read "2 s".
            return "no answer to the connection request within " +
                   std::to_string(kConnectTimeoutMs / 1000) + " s";
        case ConnectFailure::Unreachable:
            return "no route to that address (network or host unreachable)";
        case ConnectFailure::ConnectFailed:
            return "the connection could not be made";
        case ConnectFailure::HelloNotSent:
            return "connected, but the hello request could not be sent";
        case ConnectFailure::NoHelloReply:
            return "connected, but no reply to the hello within the receive time-out";
        case ConnectFailure::ClosedDuringHello:
            return "the connection was closed during the hello";
        case ConnectFailure::WrongSignature:
            return "the server there is not the robot's (wrong signature)";
        case ConnectFailure::WrongVersion:
            return "robot software version " + VersionText(hello) + " is not supported";
        case ConnectFailure::OldVersion:
            // The 2.52 is plain text, not taken from the software check, so a change of that limit
            // must be made here as well.
            return "robot software version " + VersionText(hello) +
                   " is too old (2.52 or later needed)";
        case ConnectFailure::ScriptingStick:
            return "the robot runs a scripting stick (stick type 0)";
        case ConnectFailure::UnknownStick:
            return "unknown stick type " + std::to_string(unsigned{hello.stickType});
    }
    return {};
}

std::string ExchangeFailureText(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::TimedOut:
            return "no reply within the receive time-out";
        case LinkFailure::Closed:
            return "the robot closed the connection";
        case LinkFailure::SendFailed:
            return "requests could not be sent";
        case LinkFailure::BadLength:
            return "replies of a length that was not asked for";
        case LinkFailure::ReceiveFailed:
            return "the connection broke";
        // Failures of the connect itself, such as Refused, also land here, since they do not
        // belong to an exchange.
        default:
            return "no good reply";
    }
}
