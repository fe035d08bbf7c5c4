// PLACEHOLDER: replaced by the code page 437 tables.
#include "console/code_page.h"
namespace velm {
const std::array<char32_t, 256> kCp437ToUnicode{};
std::string Utf8ToCp437(std::string_view s) { return std::string(s); }
std::string Cp437ToUtf8(std::string_view s) { return std::string(s); }
}  // namespace velm
