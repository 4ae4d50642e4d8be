/*
 * Checks how two splitters cut a received text at the \xFE separator byte. SplitUrlMessage gives a
 * description and an address, and SplitWebPagerMessage gives a sender, a mail address, a sender IP
 * and the message. The cases show that only the first separator splits a URL text, and that short
 * web pager texts give an empty IP and message.
 */
#include "icq/MessageTextSplits.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    std::string Text;
    std::string Description;
    std::string URL;
};

class UrlSplit : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlSplit, SeparatesDescriptionFromAddress)
{
    const TUrlMessage url = SplitUrlMessage(GetParam().Text);
    EXPECT_EQ(url.Description, GetParam().Description);
    EXPECT_EQ(url.URL, GetParam().URL);
}

INSTANTIATE_TEST_SUITE_P(Texts, UrlSplit,
                         ::testing::Values(UrlCase{"site\xFEhttp://a.b", "site", "http://a.b"},
                                           UrlCase{"http://a.b", "", "http://a.b"},
                                           UrlCase{"a\xFE" "b\xFE" "c", "a", "b\xFE" "c"},
                                           UrlCase{"", "", ""}));

TEST(WebPagerSplit, TakesSenderMailAddressAndText)
{
    const TWebPagerMessage pager =
        SplitWebPagerMessage("Ann\xFE\xFE\xFE" "ann@example.org\xFE" "3\xFESender IP: 10.0.0.7\r\n\r\nHello there");
    EXPECT_EQ(pager.PSender, "Ann");
    EXPECT_EQ(pager.PEmail, "ann@example.org");
    EXPECT_EQ(pager.PSenderIP, "10.0.0.7");
    // Msg starts right after the line ending of the IP line, so the blank line's own \r\n stays in
    // front of the text.
    EXPECT_EQ(pager.Msg, "\r\nHello there");
}

TEST(WebPagerSplit, MissingPartsComeOutEmpty)
{
    for (const char* text : {"", "Ann", "Ann\xFE", "Ann\xFE\xFE\xFE" "IP:", "IP: 1.2.3.4"}) {
        const TWebPagerMessage pager = SplitWebPagerMessage(text);
        EXPECT_TRUE(pager.PSenderIP.empty()) << text;
        EXPECT_TRUE(pager.Msg.empty()) << text;
    }
}

}  // namespace
