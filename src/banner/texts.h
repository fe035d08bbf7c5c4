// The banner's constant texts, as code page 437 bytes: the maker's name,
// address and telephone, the product line, the title and example lines, and
// the block-letter logo.
//
// All of the maker's details are invented for VELM; the telephone number
// uses the 555 exchange that is reserved for fiction.
#pragma once

#include <array>
#include <string_view>

namespace velm::banner_text {

inline constexpr std::string_view kTitle = "VELM Clock & Alarm";
inline constexpr std::string_view kVoiceMail = "Voice Mail";
inline constexpr std::string_view kProductLineHeading = "VELM Product Line:";
inline constexpr std::string_view kExampleLine = "Example of Parameters:  VELM 02:00 QUIT QUIET";

inline constexpr std::string_view kMakerName = "Vexmoor";
inline constexpr std::array<std::string_view, 2> kAddress = {
    "404 Clockwork Crescent",
    "Pendulum Vale, ZZ 00000",
};
inline constexpr std::string_view kTelephone = "(555) 013-2468";

inline constexpr std::array<std::string_view, 10> kProductLine = {
    "Clock & Alarm", "Desk Calendar", "Memo Pad",     "Phone Dialer",   "Card File",
    "Ledger Lite",   "Type Tutor",    "Disk Catalog", "Screen Blanker", "Label Maker",
};

// "VELM" in letters eleven half-rows high, built from full blocks (DB),
// lower and upper half blocks (DC, DF) and a drop shadow of light shade (B0)
// one column right and one row down. The letters' feet are upper half blocks
// in the last row, so the red band that the box sweep lays just below them
// leaves the letters whole. The visible logo is 52 columns wide, which
// centres it on the boxes at column 15; trailing blanks give the rows their
// widths of 51, 53, 54, 54, 54 and 53 characters.
inline constexpr std::array<std::string_view, 6> kLogo = {
    "\xDB\xDB\xDB       \xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB"
    "         \xDB\xDB\xDB\xDC    \xDC\xDB\xDB\xDB",
    "\xDF\xDB\xDB\xDC     \xDC\xDB\xDB\xDF\xB0 \xDB\xDB\xDB\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0"
    " \xDB\xDB\xDB\xB0        \xDB\xDB\xDB\xDF\xDB\xDC\xDC\xDB\xDF\xDB\xDB\xDB\xB0 ",
    " \xDF\xDB\xDB\xDC   \xDC\xDB\xDB\xDF\xB0  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB\xDB\xB0"
    "        \xDB\xDB\xDB\xB0 \xDF\xDF \xB0\xDB\xDB\xDB\xB0  ",
    "  \xDF\xDB\xDB\xDC \xDC\xDB\xDB\xDF\xB0   \xDB\xDB\xDB\xB0\xB0\xB0\xB0\xB0\xB0   "
    "\xDB\xDB\xDB\xB0"
    "        \xDB\xDB\xDB\xB0     \xDB\xDB\xDB\xB0  ",
    "   \xDF\xDB\xDB\xDB\xDB\xDB\xDF\xB0    \xDB\xDB\xDB\xDC\xDC\xDC\xDC\xDC\xDC\xDC  "
    "\xDB\xDB\xDB\xDC"
    "\xDC\xDC\xDC\xDC\xDC\xDC  \xDB\xDB\xDB\xB0     \xDB\xDB\xDB\xB0  ",
    "     \xDF\xDF\xDF\xB0\xB0     \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF  "
    "\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF  \xDF\xDF\xDF\xB0     \xDF\xDF\xDF\xB0 ",
};

}  // namespace velm::banner_text
