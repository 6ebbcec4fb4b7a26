#pragma once
// The monitor's pictures live in a resource compiled into a static library, whose initialiser
// the linker would drop unless something calls it.

void InitMonitorResources();
