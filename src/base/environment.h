// A look-up of the environment's variables. The code that reads settings
// is handed one, so that a test gives its own table; only the programs'
// entries look into the process's real environment (ProcessEnvironment,
// driver/settings.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velm {

// The value of the variable `name`, or nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

}  // namespace velm
