// Where a part of the program says a line to the person: the sink that the
// entry hands to each part with something to say (velm's writes "velm: "
// and the line on stderr). A line comes without the program's name and
// without its end; an empty sink says nothing.
#pragma once

#include <functional>
#include <string>

namespace velm {

using Say = std::function<void(const std::string& line)>;

}  // namespace velm
