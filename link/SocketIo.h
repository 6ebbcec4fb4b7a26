#pragma once
// Thin POSIX socket helpers for the link: connect with a bound wait, readiness waits.

#include <cstdint>

inline constexpr int kInvalidSocket = -1;

// How long a blocking connect may take before it gives up, like the robot's usual platform.
inline constexpr int kConnectTimeoutMs = 21000;

// Creates a TCP socket; kInvalidSocket on failure.
[[nodiscard]] int CreateTcpSocket();

// Connects to address:port (address bytes in dotted order), waiting at most timeoutMs. On
// failure *error (if given) gets the errno that explains it, ETIMEDOUT when the wait ran out.
[[nodiscard]] bool ConnectWithTimeout(int fd, const std::uint8_t address[4], std::uint16_t port,
                                      int timeoutMs, int* error = nullptr);

// Reads without MSG_DONTWAIT block for at most timeoutMs; with it, never.
void SetBlockingWithReceiveTimeout(int fd, int timeoutMs);

// Waits until fd is readable (or closed, or in error) for at most timeoutMs; false on time-out.
bool WaitReadable(int fd, int timeoutMs);

void CloseSocket(int fd);
