#include "icq/ICQNet.h"
#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parrox::test::BytesOf;
using parrox::test::HexOf;

struct FramingCase {
    const char* name;
    const char* broken;  // a frame the stream cannot be followed past
};

class FramingAfterAnError : public ::testing::TestWithParam<FramingCase> {};

// Bytes that still arrive after a protocol error start a frame afresh; before, they were stored
// behind the broken frame's half-read state, past the end of the receive area.
TEST_P(FramingAfterAnError, StartsAFreshFrame)
{
    TICQNet net;
    std::vector<TErrorType> errors;
    std::vector<std::string> frames;
    net.OnNetError = [&errors](TICQNet*, TErrorType type, std::string, int) { errors.push_back(type); };
    net.OnFrame = [&frames](const TFlapHeader& header, const uint8_t* data) {
        frames.push_back(HexOf(std::string_view(reinterpret_cast<const char*>(data), header.Length)));
    };
    const std::string broken = BytesOf(GetParam().broken);
    net.Receive(reinterpret_cast<const uint8_t*>(broken.data()), broken.size());
    EXPECT_EQ(errors, std::vector<TErrorType>{ERR_PROTOCOL});

    const std::string hello = BytesOf("2A 01 00 01 00 04 00 00 00 01");
    net.Receive(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    EXPECT_EQ(frames, std::vector<std::string>{"00 00 00 01"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FramingAfterAnError,
                         ::testing::Values(FramingCase{"LengthBeyondTheArea", "2A 02 00 01 FF FF"},
                                           FramingCase{"WrongStartByte", "2B 02 00 01 00 02 61 62"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
