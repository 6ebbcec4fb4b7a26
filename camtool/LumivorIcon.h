#pragma once
// Lumivor's icon: the robot's head from the front, drawn for this project.

#include <QIcon>

[[nodiscard]] QIcon LumivorIcon();
