#pragma once
// Four edit boxes that hold one IPv4 address between them: typing "." moves on to the next box,
// and a whole "A.B.C.D" typed or pasted into any box fills all four.

#include <array>

class QLineEdit;

// Ties the boxes together for as long as they live; boxes[0] holds the first number.
void LinkAddressBoxes(const std::array<QLineEdit*, 4>& boxes);
