// The conversions of message bodies: rich text to plain text, UTF-8 and UCS-2 to Windows-1251.
#include "common/TextCodec.h"
#include "icq/RtfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RtfToPlainText(text);
    Utf8ToAnsi(text);
    Ucs2BEToAnsi(text);
    return 0;
}
