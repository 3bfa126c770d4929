// The description of a text position, as the position list shows it in its
// cells: "OFF", or the vertical side with the line and the alignment
// ("Top1st; Left").
#pragma once

#include <string>

#include "tools/tavitext/text_position.h"

namespace tavitext {

std::string DescribePosition(const TTextPosition& position);

}  // namespace tavitext
