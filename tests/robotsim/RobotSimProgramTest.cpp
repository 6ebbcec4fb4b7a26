// Guards the robotsim program: its command line, --help, serving with the options given,
// the reason when it cannot listen, and a clean exit on SIGTERM and SIGINT.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "KorvaBuildInfo.h"
#include "link/HelloReply.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/SimCommandLine.h"
#include "tests/robotsim/RobotSimRun.h"
#include "tests/support/TestSupport.h"

namespace {

// A started robotsim process with its standard output readable.
struct Program {
    // Stays -1 when the pipe cannot be made; the destructor then has no process to kill.
    pid_t pid = -1;
    int output = -1;

    explicit Program(const std::vector<std::string>& arguments) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        // The child puts the pipe in place of its standard output and becomes robotsim, or ends
        // with 127 when it cannot be started. The parent closes its copy of the write end, because
        // a read here would otherwise never see the end of the output.
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            std::string program = ROBOTSIM_PROGRAM;
            argv.push_back(program.data());
            // execv wants writable strings, so argv points into these copies. They are complete
            // before the first pointer is taken and must not grow afterwards, or the pointers
            // would dangle.
            std::vector<std::string> copies = arguments;
            for (auto& argument : copies) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        output = fds[0];
    }
    ~Program() {
        // A process that WaitExit has reaped must not be signalled again, since its number may by
        // then belong to another process. One that is still running, as after a failed assertion,
        // is killed and reaped here.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) {
            ::close(output);
        }
    }
    // A copy would kill the same process and close the same descriptor a second time.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // All it writes until it closes its output or the time runs out.
    std::string ReadOutput(int timeoutMs, const std::string& until = {}) {
        std::string text;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Polls in slices of 50 ms so that the deadline is looked at even when the program writes
        // nothing; the call may overrun it by about one slice.
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{output, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            // Zero means that the program has closed its output, usually by exiting; a negative
            // result is a read error. Both end the reading with the text gathered so far.
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            // Searches the whole text and not just the new piece, because the awaited line may
            // arrive split over two reads.
            if (!until.empty() && text.find(until) != std::string::npos) {
                break;
            }
        }
        return text;
    }

    // The exit code, or -1 when it has not exited normally within the time.
    int WaitExit(int timeoutMs) {
        // Asks every 10 ms without blocking, so 5000 allows about five seconds. Running out of
        // time returns -1 but leaves exited false, and the destructor then kills the process.
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // Set for a death by signal as well: the process is reaped in either case, though
                // the result is then -1 and not an exit code.
                exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool exited = false;
};

}  // namespace

TEST(RobotSimProgram, HelpDocumentsEveryOptionAndExitsZero) {
    Program program({"--help"});
    // Reads until the program closes its output, so the whole help text is there before the
    // options are looked up in it.
    const std::string help = program.ReadOutput(5000);
    EXPECT_EQ(program.WaitExit(5000), 0);
    for (const char* option : {"--address",
                               "--port",
                               "--signature",
                               "--robot-version",
                               "--stick",
                               "--language",
                               "--wrong-yuv-tag",
                               "--seq-gap",
                               "--speed",
                               "--fault",
                               "--seed",
                               "--verbose",
                               "--help",
                               "--version",
                               "zero=N",
                               "zero=always",
                               "length=N",
                               "stall=MS",
                               "close=BYTE",
                               "random",
                               "delay=MS",
                               "--camera-fps",
                               "--events-per-tick",
                               "--sound-chunks",
                               "--flood"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(RobotSimProgram, VersionPrintsTheProjectVersionWithoutServing) {
    Program program({"--version"});
    const std::string shown = program.ReadOutput(5000);
    // Compares the first line with its newline. Without any newline npos + 1 wraps to 0, so the
    // compared text is empty and the check fails.
    EXPECT_EQ(shown.substr(0, shown.find('\n') + 1),
              std::string("robotsim ") + korva::kVersion + "\n");
    EXPECT_NE(shown.find("MIT licence"), std::string::npos) << shown;
    EXPECT_EQ(program.WaitExit(5000), 0);
}

TEST(RobotSimProgram, BadOptionsExitWithTwo) {
    // An unknown option, an option without its value and an unknown kind of fault: all three must
    // end with status 2.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--port"}, {"--fault", "yuv:melt"}}) {
        Program program(arguments);
        EXPECT_EQ(program.WaitExit(5000), 2) << arguments[0];
    }
}

// Stick types and signatures the hello reply cannot carry are refused as every bad value is.
TEST(RobotSimProgram, RefusesStickTypesAndSignaturesTheHelloCannotCarry) {
    struct Case {
        const char* option;
        const char* value;
        const char* why;
    };
    const char* const stickWhy = "a stick type from 0 to 4";
    const char* const signatureWhy = "1 to 7 ASCII letters";
    // The stick values include the first one past the range, 5, and 256, which would turn into 0
    // if it were cut to a byte. The signatures cover a space, a digit, a hyphen, bytes outside
    // ASCII, no letters and eight letters. The literal with the escapes is split because B and C
    // are hex digits and would be read as part of the escape before them.
    for (const Case& c :
         {Case{"--stick", "9", stickWhy}, Case{"--stick", "5", stickWhy},
          Case{"--stick", "-1", stickWhy}, Case{"--stick", "256", stickWhy},
          Case{"--signature", "a b", signatureWhy}, Case{"--signature", "ORV5ERV", signatureWhy},
          Case{"--signature", "ORV-SRV", signatureWhy},
          Case{"--signature",
               "\xc3\x84"
               "BC",
               signatureWhy},
          Case{"--signature", "", signatureWhy}, Case{"--signature", "ORVSERVX", signatureWhy}}) {
        // Port 0 lets the system choose a port, so a value accepted by mistake would lead to a
        // listening program. RunRobotSim stops that one and returns -1, and the check for 2 fails.
        const RobotSimRun run = RunRobotSim({"--port", "0", c.option, c.value});
        EXPECT_EQ(run.status, 2) << c.option << " '" << c.value << "'";
        EXPECT_EQ(run.err, std::string("robotsim: invalid argument '") + c.value + "' for '" +
                               c.option + "': " + c.why +
                               "\nTry 'robotsim --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(RobotSimProgram, ServesEveryStickTypeAndTheSharedSignature) {
    // The two ends of the accepted range. Each run takes its own loopback address because the port
    // is the same 21001 both times.
    for (const char* stick : {"0", "4"}) {
        const auto address = UniqueLoopbackAddress();
        const std::string dotted = DottedText(address);
        Program program({"--address", dotted, "--stick", stick, "--signature", kServerSignature});
        const std::string ready = "robotsim listening on " + dotted + ":21001\n";
        // Waiting for this line also orders the steps: the program is listening once it is
        // printed, so the link below cannot come too early.
        ASSERT_EQ(program.ReadOutput(10000, ready), ready) << "--stick " << stick;
        RobotLink link;
        EXPECT_TRUE(link.Open(address.data())) << "the link checks the signature";
        link.Close();
        ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
        EXPECT_EQ(program.WaitExit(10000), 0);
    }
    // The shortest signature and the lowest stick type are checked on the parser alone, with no
    // program started.
    SimCommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--signature", "a", "--stick", "0"}, parsed, error)) << error;
    EXPECT_EQ(std::string(parsed.options.signature.data()), "a");
    EXPECT_EQ(parsed.options.stickType, 0);
}

// True when this machine has no interface with the address, so binding to it must fail.
bool AddressAbsentHere(const char* dotted) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one, so a port in use cannot make the
    // bind fail and only the address matters.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, dotted, &address.sin_addr);
    // errno is looked at only after a failed bind and before close can change it. Any other
    // failure, such as having no socket, counts as not absent, and the caller then skips its
    // check.
    const bool absent =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == EADDRNOTAVAIL;
    ::close(fd);
    return absent;
}

TEST(RobotSimProgram, CannotListenSaysWhyAndExitsOne) {
    // An address and port another server holds.
    RunningSim holder = StartSimOnUniqueAddress();
    ASSERT_TRUE(holder.Started());
    const std::string dotted = DottedText(holder.address);
    const RobotSimRun taken = RunRobotSim({"--address", dotted});
    EXPECT_EQ(taken.status, 1);
    // The system's own reason must appear at the end of the line, so the text differs between this
    // case and the one below.
    EXPECT_EQ(taken.err,
              "robotsim: cannot listen on " + dotted + ":21001: Address already in use\n");
    EXPECT_EQ(taken.out, "");

    // The address of another machine.
    const char* const elsewhere = "10.1.2.3";
    // On a machine that owns this address the program would start to listen and not fail. The skip
    // comes after the checks for the taken address, so those have run either way.
    if (!AddressAbsentHere(elsewhere)) {
        GTEST_SKIP() << elsewhere << " belongs to this machine";
    }
    const RobotSimRun absent = RunRobotSim({"--address", elsewhere});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err,
              "robotsim: cannot listen on 10.1.2.3:21001: Cannot assign requested address\n");
    EXPECT_EQ(absent.out, "");
}

TEST(RobotSimProgram, ServesWithItsOptionsAndEndsCleanlyOnStopSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const auto address = UniqueLoopbackAddress();
        const std::string dotted = DottedText(address);
        Program program({"--address", dotted, "--robot-version", "2.60", "--stick", "3", "--fault",
                         "yuv:zero=always"});
        const std::string ready = "robotsim listening on " + dotted + ":21001\n";
        ASSERT_EQ(program.ReadOutput(5000, ready), ready);

        RobotLink link;
        ASSERT_TRUE(link.Open(address.data()));
        // The version is read as major times 100 plus minor: 2.60 gives 2 * 100 + 60 = 260.
        EXPECT_EQ(link.GetVersion(), 260);
        std::vector<std::uint8_t> buffer(kYuv10RecordBytes);
        // The fault named on the command line must hit its own command and leave the colour maps
        // working.
        EXPECT_FALSE(link.GetYuv(buffer.data()));
        EXPECT_TRUE(link.GetColorMaps(buffer.data()));

        ASSERT_EQ(::kill(program.pid, signal), 0);
        // Exit code 0 means that the program handled the signal and returned by itself; being
        // killed by it would come back from WaitExit as -1.
        EXPECT_EQ(program.WaitExit(5000), 0) << "signal " << signal;
    }
}

TEST(SimCommandLineParse, OptionsTable) {
    SimCommandLine parsed;
    std::string error;
    // One line sets every value away from what a bare start would need, and its faults name their
    // command in three ways: by word, in hex as 0x30 and in decimal as 36.
    ASSERT_TRUE(ParseSimCommandLine({"--address",
                                     "127.3.4.5",
                                     "--port",
                                     "0",
                                     "--signature",
                                     "ABCDEFG",
                                     "--robot-version",
                                     "2.51",
                                     "--stick",
                                     "4",
                                     "--language",
                                     "2",
                                     "--wrong-yuv-tag",
                                     "--seq-gap",
                                     "10:3",
                                     "--speed",
                                     "12000",
                                     "--seed",
                                     "42",
                                     "--events-per-tick",
                                     "100",
                                     "--sound-chunks",
                                     "10",
                                     "--flood",
                                     "--verbose",
                                     "--fault",
                                     "jpeg:zero=3",
                                     "--fault",
                                     "jpeg:delay=50",
                                     "--fault",
                                     "0x30:length=-5",
                                     "--fault",
                                     "map:stall=2500",
                                     "--fault",
                                     "36:close=100",
                                     "--fault",
                                     "hello:random",
                                     "--fault",
                                     "audio:zero=always"},
                                    parsed, error))
        << error;
    const SimOptions& o = parsed.options;
    EXPECT_EQ(o.bindAddress, "127.3.4.5");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(std::string(o.signature.data()), "ABCDEFG");
    // The version text 2.51 is split at the point into two separate numbers.
    EXPECT_EQ(o.major, 2);
    EXPECT_EQ(o.minor, 51);
    EXPECT_EQ(o.stickType, 4);
    EXPECT_EQ(o.language, 2);
    EXPECT_TRUE(o.wrongYuvTag);
    EXPECT_EQ(o.sequenceGapEvery, 10);
    EXPECT_EQ(o.sequenceGapSize, 3);
    EXPECT_EQ(o.bytesPerSecond, 12000);
    EXPECT_EQ(o.seed, 42U);
    EXPECT_EQ(o.eventsPerReply, 100);
    EXPECT_EQ(o.soundChunksPerReply, 10);
    EXPECT_TRUE(o.flood);
    // The option is --verbose but the field holds the opposite, so giving the option must leave
    // quiet false.
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(parsed.help);

    const CommandFault& jpeg = o.faults.at(Command::Jpeg);
    EXPECT_EQ(jpeg.zeroReplies, 3);
    EXPECT_EQ(jpeg.delayMs, 50);  // faults of one command add up
    EXPECT_EQ(o.faults.at(Command::SemData).length, -5);
    // One stall setting fills two fields: the switch and its time in milliseconds.
    EXPECT_TRUE(o.faults.at(Command::ColorMap).stallAfterLength);
    EXPECT_EQ(o.faults.at(Command::ColorMap).stallMs, 2500);
    EXPECT_EQ(o.faults.at(Command::Yuv10).closeAtByte, 100);
    EXPECT_TRUE(o.faults.at(Command::Hello).randomBytes);
    // The word "always" is stored as -1, the count that never runs down.
    EXPECT_EQ(o.faults.at(Command::AudioChunks).zeroReplies, -1);
}

TEST(SimCommandLineParse, RefusesWhatItCannotRead) {
    // Several rows sit just past a limit: 101 events and 11 sound chunks, where the table above
    // accepts 100 and 10. Others lack a part, such as a gap without its size or a fault without
    // its kind. A count of -3 is refused although -1 is used inside for "always", random takes no
    // value, and 999 does not fit the one byte of a command.
    const std::vector<std::vector<std::string>> refused = {
        {"--address", "localhost"},
        {"--address", "300.1.1.1"},
        {"--port", "70000"},
        {"--robot-version", "2"},
        {"--robot-version", "2.300"},
        {"--signature", "TOOLONGSIG"},
        {"--seq-gap", "5"},
        {"--seq-gap", "0:3"},
        {"--speed", "-1"},
        {"--events-per-tick", "0"},
        {"--events-per-tick", "101"},
        {"--sound-chunks", "11"},
        {"--fault", "jpeg"},
        {"--fault", "camera:zero=1"},
        {"--fault", "jpeg:zero=-3"},
        {"--fault", "jpeg:random=2"},
        {"--fault", "999:delay=5"},
        {"--stick"},
        {"--frobnicate"},
    };
    for (const auto& arguments : refused) {
        // New for every row, so an error text left by an earlier row cannot satisfy the check that
        // this one gave a reason.
        SimCommandLine parsed;
        std::string error;
        EXPECT_FALSE(ParseSimCommandLine(arguments, parsed, error))
            << arguments[0] << " " << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}
