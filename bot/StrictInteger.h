#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The strict integer conversion of the dialogs: leading blanks, an optional sign, then decimal
// digits within the signed 32-bit range or one to eight hexadecimal digits after "$", "x" or "0x"
// (either letter case). The whole text must be such a number, else there is no result.
std::optional<int32_t> StrictTextToInt(std::string_view text);
