/*
 * Answers incoming messages from the phrase table. The constructor assigns its own handlers to the
 * client's message, stored-message, added-you, login, connection-failed, error and ICBM-error
 * callbacks. The destructor clears them so the client cannot call into a destroyed Responder. A
 * message has its CR LF pairs removed and is logged and looked up with Find. It then gets the
 * matching row's reply, the default reply when no row matches, or only a limit box when the row
 * lies beyond the row limit. The client, table, settings and view are held by reference and must
 * outlive it.
 */
#include "bot/Responder.h"

#include "bot/BotLog.h"
#include "bot/BotSettings.h"
#include "bot/ConnectionSettings.h"
#include "bot/PhraseTable.h"
#include "bot/ResponderView.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"
#include "wire/TextNumbers.h"

namespace {

// Every CR LF pair goes in one pass from left to right; a lone CR or LF stays.
std::string WithoutLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb" becomes "ab". In "a\n\rb" the CR is followed by 'b', so both bytes stay.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

uint32_t UinNumber(const std::string& uinText)
{
    return static_cast<uint32_t>(TextToInt64(uinText));
}

std::string SenderLine(const std::string& uinText)
{
    return "UIN: " + uinText + ":";
}

// The limit box's text names the limit; with the default one it is the program's old text.
std::string RowLimitText(int rowLimit)
{
    return WithArgs(Utf8ToAnsi(BotText("Responder",
                                       "Извините , но Вы не можете работать со списком в котором более %1 фраз !")),
                    {std::to_string(rowLimit)}) +
           "\n\r" + Utf8ToAnsi(BotText("Responder", "Обратитесь к разработчику !"));
}

}  // namespace

Responder::Responder(TICQClient& client, const PhraseTable& table, const BotSettings& settings,
                     const ConnectionSettings& connection, ResponderView& view)
    : client_(client), table_(table), settings_(settings), connection_(connection), view_(view)
{
    client_.OnMessageRecv = [this](TICQClient* sender, std::string msg, std::string uin) {
        clientMessageRecv(sender, std::move(msg), std::move(uin));
    };
    client_.OnOfflineMsgRecv = [this](TICQClient* sender, QDateTime when, std::string msg, std::string uin) {
        clientOfflineMsgRecv(sender, std::move(when), std::move(msg), std::move(uin));
    };
    client_.OnAddedYou = [this](TICQClient* sender, std::string uin) { clientAddedYou(sender, std::move(uin)); };
    client_.OnLogin = [this](TICQClient* sender) { clientLogin(sender); };
    client_.OnConnectionFailed = [this](TICQClient* sender, TSessionEnd reason) { clientConnectionFailed(sender, reason); };
    client_.OnError = [this](TICQClient* sender, TErrorType type, std::string msg, int number) {
        clientError(sender, type, std::move(msg), number);
    };
    client_.OnICBMError = [this](TICQClient* sender, uint16_t code) { clientICBMError(sender, code); };
}

Responder::~Responder()
{
    client_.OnMessageRecv = nullptr;
    client_.OnOfflineMsgRecv = nullptr;
    client_.OnAddedYou = nullptr;
    client_.OnLogin = nullptr;
    client_.OnConnectionFailed = nullptr;
    client_.OnError = nullptr;
    client_.OnICBMError = nullptr;
}

void Responder::clientMessageRecv(TICQClient*, std::string Msg, std::string UIN)
{
    const std::string text = WithoutLineBreaks(Msg);
    view_.AppendMainLog(SenderLine(UIN));
    view_.AppendMainLog("MSG: " + text);
    // Find searches from row 0, so the entries start at row 1.
    const int row = table_.Find(text);
    const int rowLimit = settings_.rowLimit;
    // A row limit of 0 means no limit. With a limit of 100, row 100 is answered and row 101 only
    // shows the box: the sender gets no reply at all.
    if (rowLimit != 0 && row > rowLimit) {
        qCDebug(lcBot) << "message from" << UIN.c_str() << "matches row" << row << "beyond the answered rows: no reply";
        view_.ShowRowLimitBox(Utf8ToAnsi(BotText("Responder", "Внимание сработало ограничение !")),
                              RowLimitText(rowLimit));
        return;
    }
    // Find gives -1 when no phrase matches. The default reply is sent but not written to the main
    // log.
    if (row < 0) {
        qCDebug(lcBot) << "reply to" << UIN.c_str() << "with the default reply";
        client_.SendText(UinNumber(UIN), settings_.defaultReply);
        return;
    }
    qCDebug(lcBot) << "reply to" << UIN.c_str() << "from row" << row;
    // The view from Cell holds only until the table next changes, so the reply is copied into its
    // own string for the send and the log.
    const std::string reply(table_.Cell(PhraseTable::ReplyColumn, row));
    client_.SendText(UinNumber(UIN), reply);
    // The reply is logged under a second sender line, after the one for the incoming message.
    view_.AppendMainLog(SenderLine(UIN));
    view_.AppendMainLog(reply);
}

void Responder::clientOfflineMsgRecv(TICQClient* Sender, QDateTime DateTime, std::string Msg, std::string UIN)
{
    if (!settings_.answerStoredMessages) {
        qCDebug(lcBot) << "stored message from" << UIN.c_str() << "passed over";
        return;
    }
    qCDebug(lcBot) << "stored message from" << UIN.c_str() << "sent" << DateTime.toString(Qt::ISODate);
    // A stored message takes the same path as a live one; its send time only goes to the debug
    // log.
    clientMessageRecv(Sender, std::move(Msg), std::move(UIN));
}

void Responder::clientAddedYou(TICQClient*, std::string UIN)
{
    view_.AppendAdditionsLog("UIN# " + UIN);
    qCDebug(lcBot) << "greeting to" << UIN.c_str();
    // Every added-you notice is answered with the greeting, with no check on the sender.
    client_.SendText(UinNumber(UIN), settings_.greeting);
}

void Responder::clientLogin(TICQClient*)
{
    view_.AppendMainLog(Utf8ToAnsi(BotText("Responder", "Бот успешно запущен ...")));
    view_.SetCaption(WithArgs(Utf8ToAnsi(BotText("Responder", "Parrox by %1   Номер бота # %2")),
                              {MakerWebAddress, connection_.uinText}));
    // Stored messages are requested only when they would be answered; otherwise
    // clientOfflineMsgRecv would pass over every one.
    if (settings_.answerStoredMessages) {
        client_.RequestStoredMessages();
    }
}

void Responder::clientConnectionFailed(TICQClient*, TSessionEnd)
{
    view_.AppendErrorLog(Utf8ToAnsi(BotText("Responder", "Не удалось установить подключение с сервером !")));
}

void Responder::clientError(TICQClient*, TErrorType, std::string ErrorMsg, int)
{
    view_.AppendErrorLog(ErrorMsg);
}

void Responder::clientICBMError(TICQClient*, uint16_t ErrorCode)
{
    // Only the numeric code is logged, in decimal.
    view_.AppendErrorLog(std::to_string(ErrorCode));
}
