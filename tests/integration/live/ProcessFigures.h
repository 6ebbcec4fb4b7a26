#pragma once
// What a running process holds, read from /proc: its threads, open descriptors and memory.

#include <sys/types.h>

struct ProcessFigures {
    bool read = false;  // the process was there to read
    int threads = 0;
    int descriptors = 0;
    long residentKib = 0;      // VmRSS
    long peakResidentKib = 0;  // VmHWM
};

ProcessFigures ReadProcessFigures(pid_t pid);
// The process is gone, or a zombie: it has done all it will do.
bool ProcessEnded(pid_t pid);
