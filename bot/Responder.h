#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ICQTypes.h"

#include <QDateTime>

class PhraseTable;
class ResponderView;
class TICQClient;
struct BotSettings;
struct ConnectionSettings;

// The maker's web address that the captions and the about box show (set in the build).
inline constexpr std::string_view MakerWebAddress = PARROX_WEB_ADDRESS;

// The auto-responder: answers every incoming message from the phrase base or with the default
// reply, greets whoever adds the bot to a contact list, and writes what happens into the view's
// logs. The replies, the row limit, whether stored messages are answered and the UIN that the
// caption shows are read from the settings at each event, so an edit counts from the next one on.
// It attaches its handlers to the client's events on construction, detaches them when it ends (so
// the client must outlive it) and answers only through SendText; when the settings ask for it, it
// also asks for the stored messages at each login.
class Responder {
public:
    Responder(TICQClient& client, const PhraseTable& table, const BotSettings& settings,
              const ConnectionSettings& connection, ResponderView& view);
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void clientMessageRecv(TICQClient* Sender, std::string Msg, std::string UIN);
    // A message the server kept while the bot was away: answered like a live one when the settings
    // say so, passed over otherwise.
    void clientOfflineMsgRecv(TICQClient* Sender, QDateTime DateTime, std::string Msg, std::string UIN);
    void clientAddedYou(TICQClient* Sender, std::string UIN);
    void clientLogin(TICQClient* Sender);
    void clientConnectionFailed(TICQClient* Sender, TSessionEnd Reason);
    void clientError(TICQClient* Sender, TErrorType ErrorType, std::string ErrorMsg, int ErrorNumber);
    void clientICBMError(TICQClient* Sender, uint16_t ErrorCode);

private:
    TICQClient& client_;
    const PhraseTable& table_;
    const BotSettings& settings_;
    const ConnectionSettings& connection_;
    ResponderView& view_;
};
