#include "bot/ServiceQuery.h"

#include "support/OscarTestServer.h"
#include "support/PacketHex.h"
#include "wire/InfoServiceNumbers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace parrox::test {
namespace {

constexpr uint32_t OwnUin = 123456;

// --info in this process, against the test server, with the replies a test scripts.
class InfoQuery : public ::testing::Test {
protected:
    void SetUp() override { Server.AcceptAccount(OwnUin, "secret"); }

    int Run(uint32_t uin)
    {
        CommandLineOptions options;
        options.server = ServerAddress{"127.0.0.1", Server.LoginPort()};
        options.uin = OwnUin;
        options.password = "secret";
        options.infoUin = uin;
        return RunServiceQuery(options, out, errors);
    }

    // The user's full information is only these two lists (their bytes after the status byte), so
    // they are all that is printed.
    void ScriptLists(const std::string& interests, const std::string& background)
    {
        Server.ScriptInfoReplies(MetaFullInfo,
                                 {BytesOf("F0 00 0A | " + interests), BytesOf("FA 00 0A | " + background)});
    }

    OscarTestServer Server;
    std::ostringstream out;
    std::ostringstream errors;
};

// Servers fill the past and affiliation lists with empty entries (code 0, empty text): they are left
// out, and what stands beside them is kept.
TEST_F(InfoQuery, EmptyListEntriesAreLeftOut)
{
    struct Case {
        const char* name;
        const char* interests;
        const char* background;
        const char* lists;
    };
    const Case cases[] = {
        {"three empty entries each", "00",
         "03 | 00 00 01 00 00 | 00 00 01 00 00 | 00 00 01 00 00 | 03 | 00 00 01 00 00 | 00 00 01 00 00 | "
         "00 00 01 00 00",
         "Interests: \nPast: \nAffiliations: \n"},
        {"empty entries beside named ones",
         "03 | 00 00 01 00 00 | 64 00 02 00 78 00 | 00 00 01 00 00",
         "02 | 00 00 01 00 00 | 2C 01 02 00 78 00 | 02 | 00 00 01 00 00 | 00 00 02 00 79 00",
         "Interests: Art=x\nPast: Elementary School=x\nAffiliations: =y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        ScriptLists(c.interests, c.background);
        ASSERT_EQ(Run(1001), 0) << errors.str();
        EXPECT_EQ(out.str(), c.lists);
    }
}

}  // namespace
}  // namespace parrox::test
