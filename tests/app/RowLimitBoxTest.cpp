/*
 * Checks that a message naming the phrase in the row past the row limit opens a single message
 * box, gets no reply, and does not hold up replies to other senders. The fixture writes a phrase
 * table, signs the bot on to an OscarTestServer and waits until it is ready. The test then sends
 * messages as two contacts and reads both the shown boxes and the texts the server received.
 */
#include "BotWindowsFixture.h"

#include "app/MainForm.h"
#include "bot/BotSettings.h"
#include "bot/PhraseTable.h"
#include "bot/Responder.h"
#include "common/TextCodec.h"
#include "support/OscarTestServer.h"

#include <QApplication>
#include <QMessageBox>

#include <string>

namespace {

using parrox::test::OscarTestServer;
using parrox::test::WaitUntil;

constexpr uint32_t BotUin = 4242;
constexpr uint32_t Stranger = 222222;
constexpr uint32_t Regular = 333333;

// The window signed on to the test server with a base one row longer than the answered rows, so
// the phrase of the last row brings up the limit box.
class RowLimitBox : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        BotWindowsFixture::SetUp();
        PhraseTable table;
        // The loop fills rows 1 to L+1 for a limit of L, so exactly one phrased row, L+1, lies
        // past the limit; beyondTheLimit names it.
        table.SetRowCount(BotSettings::DefaultRowLimit + 2);
        for (int row = 1; row < table.RowCount(); ++row) {
            table.SetCell(PhraseTable::PhraseColumn, row, "phrase " + std::to_string(row));
            table.SetCell(PhraseTable::ReplyColumn, row, "reply " + std::to_string(row));
        }
        ASSERT_TRUE(table.Save(Folder()).saved);
        server.AcceptAccount(BotUin, "pw");
        options.server = ServerAddress{"127.0.0.1", server.LoginPort()};
        options.uin = BotUin;
        options.password = "pw";
        Restart();
        Session().SignOn();
        // The tests send messages only after the server counts the signed-on client as ready.
        ASSERT_TRUE(WaitUntil([&] { return server.ClientReadyCount() == 1; }));
    }

    const std::string beyondTheLimit = "phrase " + std::to_string(BotSettings::DefaultRowLimit + 1);
    OscarTestServer server;
};

TEST_F(RowLimitBox, OpensOnceWithoutWaitingAndEveryoneElseIsStillAnswered)
{
    server.SendChannel1Message(Stranger, beyondTheLimit);
    ASSERT_TRUE(WaitUntil([] { return ShownBoxes().size() == 1; }));
    EXPECT_EQ(ShownBox()->text(), QStringLiteral("Извините , но Вы не можете работать со списком в котором более 1000 фраз !"
                                                 "\n\rОбратитесь к разработчику !"));
    // A second limit message while the box is open must not open another box, and the regular
    // phrase must be answered even though the box is still up.
    server.SendChannel1Message(Stranger, beyondTheLimit);
    server.SendChannel1Message(Regular, "phrase 7");
    ASSERT_TRUE(WaitUntil([&] { return server.TextMessages().size() == 1; }))
        << "the receive path waits for the box";
    EXPECT_EQ(server.TextMessages()[0].UIN, Regular);
    EXPECT_EQ(server.TextMessages()[0].Text, "reply 7");
    EXPECT_EQ(ShownBoxes().size(), 1) << "one box while it is open";

    // processEvents lets the close take effect before the next limit message, which must open the
    // box again.
    ShownBox()->close();
    QApplication::processEvents();
    server.SendChannel1Message(Stranger, beyondTheLimit);
    EXPECT_TRUE(WaitUntil([] { return ShownBoxes().size() == 1; })) << "a closed box opens again at the next such message";
    EXPECT_EQ(server.TextMessages().size(), 1u) << "the message beyond the limit stays unanswered";
}

}  // namespace
