// The text of a double as accessibility values are reported: the shortest digits that read
// back to the same double, written in fixed-point notation ("2.5", "-0.0000001",
// "100000000000000000000000" for 1e23), "NaN", "inf" or "-inf".
#pragma once

#include <string>

namespace qf {

std::string shortest_fixed_text(double value);

}  // namespace qf
