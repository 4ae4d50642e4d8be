#pragma once

#include "bot/ResponderView.h"
#include "common/ICQTypes.h"

struct PhraseBaseLoad;

// What the running bot (BotSession) reports to whatever shows it: the main window, or the headless
// mode's streams. Beyond the responder's log lines and caption: the loads of the phrase base, and
// the end of the bot's work.
class BotSessionView : public ResponderView {
public:
    // Around a load of the phrase base: the table changes in between.
    virtual void PhraseBaseLoading() {}
    virtual void PhraseBaseLoaded(const PhraseBaseLoad& loaded) = 0;

    // A session has ended and the bot will not sign on again by itself: after every end without
    // --reconnect, and with it once the server has refused the UIN or password.
    virtual void BotStopped(TSessionEnd reason) = 0;
};
