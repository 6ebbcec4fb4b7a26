#pragma once
// Starts another program by name without waiting for it and without a shell: first the one
// beside the running program, then the one on PATH.

#include <QString>

bool StartProgramDetached(const QString& name);
