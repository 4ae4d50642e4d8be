// The settings file as an operator or anyone with write access to the data folder may leave it.
#include "bot/BotSettings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const BotSettings settings = ParseBotSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    ParseBotSettings(FormatBotSettings(settings));
    return 0;
}
