/*
 * Checks the properties a freshly built TICQClient starts with. It also checks that the port range
 * is shared by every client, that the contact list is assigned by copy, and that sending text
 * before login triggers neither OnError nor OnPktParse.
 */
#include "icq/ICQClient.h"

#include <gtest/gtest.h>

TEST(ICQClientProperties, FreshClientHasPublishedDefaults)
{
    TICQClient client;
    EXPECT_EQ(client.ICQPort, 5190);
    EXPECT_FALSE(client.ICQServer.empty());
    EXPECT_FALSE(client.ICQServerViaHTTP.empty());
    // The port range is read through static accessors, so the value belongs to the class, not to
    // one client.
    EXPECT_EQ(TICQClient::PortRangeFirst(), 3000);
    EXPECT_EQ(TICQClient::PortRangeLast(), 50000);
    EXPECT_EQ(client.ConnectionTimeout, 0);
    EXPECT_EQ(client.ErrorLanguage(), LANG_EN);
    EXPECT_EQ(client.ProxyType, P_NONE);
    EXPECT_FALSE(client.IsLoggedIn());
}

TEST(ICQClientProperties, PortRangeIsSharedByEveryClient)
{
    TICQClient first;
    TICQClient second;
    first.SetPortRangeFirst(4000);
    EXPECT_EQ(second.PortRangeFirst(), 4000);
    // The shared value is put back to its default so later tests see 3000 again.
    TICQClient::SetPortRangeFirst(3000);
}

TEST(ICQClientProperties, AssignedContactListIsACopy)
{
    TICQClient client;
    TStringList source{"111", "222"};
    client.ContactList = source;
    // Changing the source after the assignment must leave the client's list unchanged.
    source.push_back("333");
    EXPECT_EQ(client.ContactList, (TStringList{"111", "222"}));
}

TEST(ICQClientProperties, SendTextBeforeLoginReportsNothing)
{
    TICQClient client;
    bool reported = false;
    client.OnError = [&](TICQClient*, TErrorType, std::string, int) { reported = true; };
    // Any error report or parsed packet would set the flag, so SendText without a session must
    // stay fully silent.
    client.OnPktParse = [&](TICQClient*, const void*, uint32_t, bool) { reported = true; };
    client.SendText(12345, "hello");
    EXPECT_FALSE(reported);
}
