#include "transport/ResolveHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

TEST(ResolveHost, DottedAddressConvertsDirectly)
{
    EXPECT_EQ(ResolveHost("192.0.2.7"), inet_addr("192.0.2.7"));
}

TEST(ResolveHost, NameGivesItsIPv4Address)
{
    EXPECT_EQ(ResolveHost("localhost"), inet_addr("127.0.0.1"));
}

TEST(ResolveHost, UnknownNameGivesNoAddressAndAnError)
{
    int error = 0;
    EXPECT_EQ(ResolveHost("no-such-host.invalid", &error), NoAddress);
    EXPECT_NE(error, 0);
}

}  // namespace
