#include "bot/Responder.h"

#include "bot/PhraseTable.h"
#include "bot/ResponderView.h"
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

}  // namespace

void ConfigureResponderClient(TICQClient& client)
{
    client.SetErrorLanguage(LANG_RU);
    client.ICQPort = 5190;
    TICQClient::SetPortRangeFirst(3000);
    TICQClient::SetPortRangeLast(50000);
    client.ConvertToPlaintext = true;
    client.ConnectionTimeout = 0;
    client.SignOnLimit = ResponderSignOnLimitSeconds;
    client.KeepAliveSeconds = ResponderKeepAliveSeconds;
    client.ProxyPort = 0;
    client.UIN = 0;
}

Responder::Responder(TICQClient& client, const PhraseTable& table, ResponderView& view)
    : client_(client), table_(table), view_(view)
{
    client_.OnMessageRecv = [this](TICQClient* sender, std::string msg, std::string uin) {
        clientMessageRecv(sender, std::move(msg), std::move(uin));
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
    const int row = table_.Find(text);
    if (row > AnsweredRowLimit) {
        view_.ShowRowLimitBox(Utf8ToAnsi("Внимание сработало ограничение !"),
                              Utf8ToAnsi("Извините , но Вы не можете работать со списком в котором более 1000 фраз !") +
                                  "\n\r" + Utf8ToAnsi("Обратитесь к разработчику !"));
        return;
    }
    if (row < 0) {
        client_.SendText(UinNumber(UIN), view_.DefaultReply());
        return;
    }
    const std::string reply(table_.Cell(PhraseTable::ReplyColumn, row));
    client_.SendText(UinNumber(UIN), reply);
    view_.AppendMainLog(SenderLine(UIN));
    view_.AppendMainLog(reply);
}

void Responder::clientAddedYou(TICQClient*, std::string UIN)
{
    view_.AppendAdditionsLog("UIN# " + UIN);
    client_.SendText(UinNumber(UIN), view_.Greeting());
}

void Responder::clientLogin(TICQClient*)
{
    view_.AppendMainLog(Utf8ToAnsi("Бот успешно запущен ..."));
    view_.SetCaption("Parrox by " + std::string(MakerWebAddress) + Utf8ToAnsi("   Номер бота # ") +
                     view_.UinEditText());
}

void Responder::clientConnectionFailed(TICQClient*, TSessionEnd)
{
    view_.AppendErrorLog(Utf8ToAnsi("Не удалось установить подключение с сервером !"));
}

void Responder::clientError(TICQClient*, TErrorType, std::string ErrorMsg, int)
{
    view_.AppendErrorLog(ErrorMsg);
}

void Responder::clientICBMError(TICQClient*, uint16_t ErrorCode)
{
    view_.AppendErrorLog(std::to_string(ErrorCode));
}
