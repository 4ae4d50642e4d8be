#pragma once

#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace parrox::test {

// A client pointed at a fresh test server, with every event it raises written into one ordered log
// ("login", "failed", "error 6 Bad password", "msg 1001 hello", "out 4/0B" for a sent SNAC, ...).
class SessionFixture : public ::testing::Test {
protected:
    static constexpr uint32_t OwnUin = 123456;
    static constexpr const char* OwnPassword = "secret";

    SessionFixture();

    // Signs on and waits for OnLogin; fails the test when it does not come.
    void SignOnAndWait(uint32_t status = 0, bool birthday = false);
    bool WaitFor(const std::function<bool()>& done);
    // Runs the event loop for a while, for tests that show that nothing happens.
    void Idle(std::chrono::milliseconds time);
    bool LogHas(const std::string& entry) const;
    // The log without the "out ..." entries of sent frames.
    std::vector<std::string> Events() const;
    // The last frame the client sent on the service connection once the sign-off that left the login
    // server has arrived: that frame goes out on a connection of its own and may arrive after the
    // whole set-up. Fails the test when it does not come.
    RecordedFrame LastSetUpFrame();
    // Frames the client sent on the service connection since the last ClearRecord, as "family/subtype".
    std::vector<std::string> ServiceCommands() const;

    OscarTestServer Server;
    TICQClient Client;
    std::vector<std::string> Log;
    std::vector<std::string> Dumped;  // every frame handed to the connection, in order
};

std::string Command(const RecordedFrame& frame);

}  // namespace parrox::test
