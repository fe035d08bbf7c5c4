// The line velm prints when it cannot load its console font. The default
// font comes with a Debian package that a machine may lack; the line then
// names the package, so that the fix is one command away.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// `fault` is the loader's message (the file and what is wrong with it);
// `path` the font that was tried, `default_path` the built-in one and
// `package` the Debian package that holds it.
[[nodiscard]] std::string FontFailureLine(std::string_view fault, std::string_view path,
                                          std::string_view default_path, std::string_view package);

}  // namespace velm
