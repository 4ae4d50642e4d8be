#include "transport/Socks5ReplyReader.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parrox::test::BytesOf;
using Step = TSocks5ReplyReader::Step;

// The steps that are not NeedMore, in order, with the refusal's text number after a refusal.
std::vector<std::string> Steps(const std::string& golden)
{
    static const char* const Names[] = {"more", "authenticate", "connect request", "refused", "connected"};
    TSocks5ReplyReader reader;
    std::vector<std::string> steps;
    for (char byte : BytesOf(golden)) {
        const Step step = reader.Feed(static_cast<uint8_t>(byte));
        if (step == Step::NeedMore)
            continue;
        steps.push_back(Names[static_cast<int>(step)]);
        if (step == Step::Refused)
            steps.back() += " " + std::to_string(reader.RefusalText());
    }
    return steps;
}

TEST(Socks5ReplyReader, EachStageIsJudgedOnceItsBytesAreIn)
{
    const struct {
        const char* replies;
        std::vector<std::string> steps;
    } cases[] = {
        {"05 00 | 05 00 00 01 7F 00 00 01 14 46", {"connect request", "connected"}},
        {"05 02 | 01 00 | 05 00 00 03 03 61 62 63 14 46", {"authenticate", "connect request", "connected"}},
        {"05 01 | 05 00 00 04 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 | 14 46",
         {"connect request", "connected"}},
        {"05 FF", {"refused 16"}},
        {"04 00", {"refused 16"}},
        {"50 02 01 00", {"refused 16"}},
        {"05 02 | 01 01", {"authenticate", "refused 17"}},
        {"05 00 | 05 01", {"connect request", "refused 18"}},
        {"05 00 | 04 00", {"connect request", "refused 18"}},
        {"05 00 | 05 00 00 02", {"connect request", "refused 18"}},
        // Nothing more is judged after the end.
        {"05 00 | 05 00 00 01 7F 00 00 01 14 46 | 05 FF", {"connect request", "connected"}},
        {"05 FF | 05 00", {"refused 16"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Steps(c.replies), c.steps) << c.replies;
}

TEST(Socks5ReplyReader, RestartWaitsForTheMethodSelectionAgain)
{
    TSocks5ReplyReader reader;
    for (char byte : BytesOf("05 FF"))
        reader.Feed(static_cast<uint8_t>(byte));
    reader.Restart();
    EXPECT_EQ(reader.Feed(5), Step::NeedMore);
    EXPECT_EQ(reader.Feed(0), Step::SendConnectRequest);
    EXPECT_EQ(reader.RefusalText(), 0);
}

}  // namespace
