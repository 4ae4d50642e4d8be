#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ICQTypes.h"

class PhraseTable;
class ResponderView;
class TICQClient;

// The maker's web address that the captions and the about box show (set in the build).
inline constexpr std::string_view MakerWebAddress = PARROX_WEB_ADDRESS;

// The client settings the bot runs with; every other property keeps the client's default.
void ConfigureResponderClient(TICQClient& client);
// A sign-on that has not logged in by then ends as failed: an unattended bot must not wait forever
// for a server that never answers or never finishes the set-up.
inline constexpr uint16_t ResponderSignOnLimitSeconds = 60;
// A session that nothing has been sent on for this long sends a keep-alive frame: the server and
// every NAT on the way keep it, and a dead path shows up within the connection's own limits.
inline constexpr uint16_t ResponderKeepAliveSeconds = 60;

// The auto-responder: answers every incoming message from the phrase base or with the default
// reply, greets whoever adds the bot to a contact list, and writes what happens into the window's
// logs. It attaches its handlers to the client's events on construction, detaches them when it
// ends (so the client must outlive it) and answers only through SendText.
class Responder {
public:
    // The highest row whose phrase is answered; a match further down brings up the limit box.
    static constexpr int AnsweredRowLimit = 1000;

    Responder(TICQClient& client, const PhraseTable& table, ResponderView& view);
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void clientMessageRecv(TICQClient* Sender, std::string Msg, std::string UIN);
    void clientAddedYou(TICQClient* Sender, std::string UIN);
    void clientLogin(TICQClient* Sender);
    void clientConnectionFailed(TICQClient* Sender, TSessionEnd Reason);
    void clientError(TICQClient* Sender, TErrorType ErrorType, std::string ErrorMsg, int ErrorNumber);
    void clientICBMError(TICQClient* Sender, uint16_t ErrorCode);

private:
    TICQClient& client_;
    const PhraseTable& table_;
    ResponderView& view_;
};
