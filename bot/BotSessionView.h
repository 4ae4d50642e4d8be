#pragma once

#include "bot/ResponderView.h"
#include "common/ICQTypes.h"

#include <chrono>
#include <string>

struct PhraseBaseLoad;

// A change of where the bot's connection stands.
struct ConnectionChange {
    enum Stage { SigningOn, SignedOn, WaitingToSignOn, Ended };
    Stage stage = SigningOn;
    std::chrono::milliseconds wait{};          // WaitingToSignOn: until the next attempt
    TSessionEnd reason = END_CONNECTION_LOST;  // Ended: why
    std::string error{};  // Ended: the engine's last error text since the sign-on began, if any
};

// Where the bot stands with the server, as the operator is to see it.
enum class BotState {
    Off,                  // not signed on, and not about to be: before the first sign-on, or stopped
    SigningOn,            // a sign-on has started and not yet logged in
    SignedOn,             // logged in
    WaitingToSignOnAgain  // the session ended and --reconnect signs on again by itself; so until it logs in
};

// What the running bot (BotSession) reports to whatever shows it: the main window, or the headless
// mode's streams. Beyond the responder's log lines and caption: the loads of the phrase base, and
// the end of the bot's work, and where its connection stands.
class BotSessionView : public ResponderView {
public:
    // Around a load of the phrase base: the table changes in between.
    virtual void PhraseBaseLoading() {}
    virtual void PhraseBaseLoaded(const PhraseBaseLoad& loaded) = 0;

    // A session has ended and the bot will not sign on again by itself: after every end without
    // --reconnect, and with it once the server has refused the UIN or password.
    virtual void BotStopped(TSessionEnd reason) = 0;

    // A sign-on starts (the first or again), a login succeeds, a wait before the next attempt
    // begins, a session ends (before the wait or the stop that follows it).
    virtual void ConnectionChanged(const ConnectionChange&) {}

    // The bot's state has changed (BotSession::State()); told only on a change.
    virtual void BotStateChanged(BotState) {}
};
