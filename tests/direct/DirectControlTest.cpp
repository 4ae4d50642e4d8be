/*
 * Tests TDirectControl, which listens for peer connections, identifies each one by its peer init
 * against contacts announced with AddPeer, and then passes its packets on. The fixture builds one
 * manager on a port the system chooses, records every OnDCError text and every OnPeerPacket as
 * "uin hex", and announces two contacts. Tests connect V8Peer instances to BoundPort and check
 * several things: the handshake replies, the rule that SendPacket works only after the peer's
 * init2, and the refusal of strangers. They also check the bounds on unidentified connections and
 * on the contact table, replacement and closing of connections, merging of repeated reports, and
 * destroying the manager from inside its own callback.
 */
#include "direct/DirectControl.h"

#include "direct/PeerPackets.h"
#include "support/LogCapture.h"
#include "support/PacketHex.h"
#include "support/V8Peer.h"
#include "support/WaitUntil.h"
#include "transport/ListenPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using parrox::test::BytesOf;
using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::V8Peer;
using parrox::test::WaitUntil;

constexpr uint32_t OwnUin = 123456;
const V8Peer::Identity Contact{1001, 0x11223344, 4000};
// Identities as Uin, Cookie and Port. The fixture announces both, and a peer proves to be one of
// them by sending these values in its init.
const V8Peer::Identity OtherContact{1002, 0x55667788, 4001};

// Report texts the manager must produce word for word, spelling included.
const std::string VersionText =
    "Can not estabilish direct connection due to client using an unsupported protocol version.";
const std::string SecurityText = "Can not estabilish direct connection due to security issues.";
const std::string ProxyTypeText = "Can not estabilish direct connection due to client using an unsupported proxy type.";

// The number of threads of this process.
int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return 0;
}

// A manager on a loopback port of the system's choice, with every report and passed-on packet recorded.
class DirectControlTest : public ::testing::Test {
protected:
    DirectControlTest()
    {
        SetPortRange(1, 0);  // no port of the range: the system chooses, and the test asks which
        manager = std::make_unique<TDirectControl>(OwnUin);
        // Restored once the manager is bound, so only this construction gets the system's port.
        SetPortRange(3000, 50000);
        // Every report of every connection, the same text within seconds included.
        manager->RepeatWindow = 0ms;
        // Every report must come from this manager and be of type ERR_INTERNAL.
        manager->OnDCError = [this](TicqDCM* sender, TErrorType type, std::string text) {
            EXPECT_EQ(sender, manager.get());
            EXPECT_EQ(type, ERR_INTERNAL);
            errors.push_back(text);
        };
        // The bytes given include each packet's 2-byte length prefix, as the tests below show.
        manager->OnPeerPacket = [this](TMySocket*, uint32_t uin, uint32_t length, uint8_t* packet) {
            passed.push_back(std::to_string(uin) + " " +
                             HexOf(std::string(reinterpret_cast<const char*>(packet), length)));
        };
        // Arguments are UIN, cookie, two addresses and port. Contact is announced first, which the
        // eviction test relies on.
        manager->AddPeer(Contact.Uin, Contact.Cookie, 0x0100007F, 0x0100007F, Contact.Port);
        manager->AddPeer(OtherContact.Uin, OtherContact.Cookie, 0x0100007F, 0x0100007F, OtherContact.Port);
    }

    std::unique_ptr<V8Peer> Connect()
    {
        // BoundPort is the port the system chose. A failed connection is recorded, but the peer is
        // still returned.
        auto peer = std::make_unique<V8Peer>(manager->BoundPort());
        EXPECT_TRUE(peer->Connected());
        return peer;
    }

    // Sends a packet whose answer is the acknowledgement and then proves that the connection still
    // works: after it, the message reaches the manager's packet target.
    bool PassesMessagesOn(V8Peer& peer)
    {
        const std::size_t before = passed.size();
        peer.Send(V8Peer::Message(2030, 1, 1, "x"));
        // True only when a new packet reached OnPeerPacket before the peer was closed. A timeout
        // or a close gives false.
        return WaitUntil([&] { return passed.size() > before || peer.Closed(); }) && !peer.Closed();
    }

    std::unique_ptr<TDirectControl> manager;
    std::vector<std::string> errors;
    std::vector<std::string> passed;
};

TEST_F(DirectControlTest, HandshakeAcknowledgesAndAnswersWithOwnInitThenInit2)
{
    // The record exists from AddPeer before any connection. After the handshake it must show the
    // connection.
    TPeerRecord* record = manager->FindPeer(Contact.Uin);
    ASSERT_NE(record, nullptr);
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    const auto& packets = peer->Packets();
    // The replies in order: the init acknowledgement, then an init built from the manager's own
    // port and addresses and the contact's cookie, then an init2, whose first byte is 03.
    EXPECT_EQ(HexOf(packets[0]), GoldenHex("01 00 00 00"));
    TPacketBuffer expectedInit;
    BuildPeerInit(expectedInit, Contact.Uin, OwnUin, manager->ListenPort, manager->OwnInfo.ExternalIP,
                  manager->OwnInfo.InternalIP, Contact.Cookie);
    EXPECT_EQ(HexOf(packets[1]), HexOf(expectedInit));
    EXPECT_EQ(HexOf(packets[2]).substr(0, 2), "03");
    EXPECT_TRUE(record->Connected);
    EXPECT_NE(record->Connection, nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(manager->UnidentifiedCount(), 0u);
}

TEST_F(DirectControlTest, SendPacketReachesTheContactOnlyAfterItsInit2)
{
    TPacketBuffer ack;
    BuildPeerMessageAck(ack, 5);
    // Fails with no connection. Fails after the init while the handshake is unfinished. Works only
    // once the manager has answered the peer's init2 with its own. An unknown UIN fails.
    EXPECT_FALSE(manager->SendPacket(Contact.Uin, ack));
    auto peer = Connect();
    peer->Send(V8Peer::PeerInit(Contact, OwnUin));
    ASSERT_TRUE(WaitUntil([&] { return peer->Packets().size() == 2; }));
    EXPECT_FALSE(manager->SendPacket(Contact.Uin, ack));
    peer->Send(V8Peer::PeerInitAck());
    peer->Send(V8Peer::PeerInit2());
    ASSERT_TRUE(WaitUntil([&] { return peer->Packets().size() == 3; }));
    EXPECT_TRUE(manager->SendPacket(Contact.Uin, ack));
    EXPECT_TRUE(WaitUntil([&] { return peer->Packets().size() == 4; }));
    EXPECT_FALSE(manager->SendPacket(999, ack));
}

TEST_F(DirectControlTest, MessagePacketsOfAnIdentifiedPeerArePassedOnWithTheirFrame)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    const std::string message = V8Peer::Message(2030, 1, 1, "hi");
    peer->Send(message);
    ASSERT_TRUE(WaitUntil([&] { return passed.size() == 2; }));  // the peer's init acknowledgement, then the message
    EXPECT_EQ(passed[0], "1001 " + GoldenHex("04 00 | 01 00 00 00"));
    // The frame is a 2-byte little-endian length before the packet. The message is under 256
    // bytes, so the high byte is 0.
    EXPECT_EQ(passed[1], "1001 " + HexOf(std::string{static_cast<char>(message.size()), 0} + message));
}

TEST_F(DirectControlTest, PacketsSplitByteByByteOrSentTogetherAreHandledInOrder)
{
    auto peer = Connect();
    // Prefixes a packet with its 2-byte length, low byte first.
    auto framed = [](const std::string& packet) {
        return std::string{static_cast<char>(packet.size()), static_cast<char>(packet.size() >> 8)} + packet;
    };
    // The init arrives one byte at a time. The next write then carries four whole packets at once.
    peer->SendRaw(framed(V8Peer::PeerInit(Contact, OwnUin)), true);
    ASSERT_TRUE(WaitUntil([&] { return peer->Packets().size() == 2; }));
    peer->SendRaw(framed(V8Peer::PeerInitAck()) + framed(V8Peer::PeerInit2()) +
                  framed(V8Peer::Message(2030, 1, 1, "a")) + framed(V8Peer::Message(2030, 2, 1, "b")));
    // Three are passed on: the init acknowledgement and both messages. The manager sends nothing
    // beyond its three handshake packets.
    ASSERT_TRUE(WaitUntil([&] { return passed.size() == 3; }));
    EXPECT_EQ(peer->Packets().size(), 3u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DirectControlTest, StrangersAreClosedAtOnce)
{
    // The first four cases send the init at the same index of inits, so their bytes are empty. The
    // last sends a frame whose little-endian length 0x2001 is 8193.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> reports;
    } cases[] = {
        {"unknown UIN", "", {}},
        {"wrong cookie", "", {SecurityText}},
        {"wrong receiver", "", {SecurityText}},
        {"unknown connection type", "", {ProxyTypeText}},
        {"length above 8192", BytesOf("01 20"), {"Buffer Overrun Error"}},
    };
    // PeerInit takes the identity, the receiver UIN, then the version and the connection type.
    // Type 3 is refused.
    const std::string inits[] = {
        V8Peer::PeerInit({777, Contact.Cookie, 4000}, OwnUin),
        V8Peer::PeerInit({Contact.Uin, Contact.Cookie + 1, 4000}, OwnUin),
        V8Peer::PeerInit(Contact, OwnUin + 1),
        V8Peer::PeerInit(Contact, OwnUin, 8, 3),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        errors.clear();
        auto peer = Connect();
        if (i < std::size(inits))
            peer->Send(inits[i]);
        else
            peer->SendRaw(cases[i].bytes);
        // Each case must close with no reply and give the expected reports. Its connection must
        // also be gone before the next case, so counts start afresh.
        EXPECT_TRUE(WaitUntil([&] { return peer->Closed(); })) << cases[i].name;
        EXPECT_TRUE(peer->Packets().empty()) << cases[i].name;
        EXPECT_EQ(errors, cases[i].reports) << cases[i].name;
        EXPECT_TRUE(WaitUntil([&] { return manager->ConnectionCount() == 0; })) << cases[i].name;
    }
    // None of the refused inits left the contact marked as connected.
    EXPECT_FALSE(manager->FindPeer(Contact.Uin)->Connected);
}

TEST_F(DirectControlTest, LengthOf8192IsStillAccepted)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    // Exactly the largest length accepted. The connection must still carry a message afterwards.
    peer->Send(std::string(8192, '\x05'));
    EXPECT_TRUE(PassesMessagesOn(*peer));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DirectControlTest, OldVersionIsReportedAndTheHandshakeGoesOn)
{
    auto peer = Connect();
    // Version 6 is reported, yet the manager answers with its acknowledgement and init and keeps
    // the connection.
    peer->Send(V8Peer::PeerInit(Contact, OwnUin, 6));
    ASSERT_TRUE(WaitUntil([&] { return peer->Packets().size() == 2; }));
    EXPECT_EQ(errors, std::vector<std::string>{VersionText});
    EXPECT_FALSE(peer->Closed());
}

TEST_F(DirectControlTest, UnidentifiedPeerReachesNothing)
{
    auto peer = Connect();
    // A message before any init is not passed on. The short init gives the Packet Error report,
    // but the connection stays held as unidentified.
    peer->Send(V8Peer::Message(2030, 1, 1, "spoofed"));
    peer->Send(BytesOf("FF 08 00"));  // a peer init too short to read
    ASSERT_TRUE(WaitUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0], "Can not estabilish direct connection due to Packet Error.");
    EXPECT_TRUE(passed.empty());
    EXPECT_EQ(manager->UnidentifiedCount(), 1u);
}

TEST_F(DirectControlTest, SecondConnectionOfAContactReplacesTheFirst)
{
    auto first = Connect();
    ASSERT_TRUE(first->Handshake(Contact, OwnUin));
    auto other = Connect();
    ASSERT_TRUE(other->Handshake(OtherContact, OwnUin));
    auto second = Connect();
    ASSERT_TRUE(second->Handshake(Contact, OwnUin));
    // Identifying Contact again closes its first connection. OtherContact's stays untouched,
    // leaving two.
    EXPECT_TRUE(WaitUntil([&] { return first->Closed(); }));
    EXPECT_TRUE(PassesMessagesOn(*second));
    EXPECT_TRUE(PassesMessagesOn(*other));
    EXPECT_EQ(manager->ConnectionCount(), 2u);
}

TEST_F(DirectControlTest, StrangerWithAContactsNumberButWrongCookieLeavesItsConnectionAlone)
{
    auto genuine = Connect();
    ASSERT_TRUE(genuine->Handshake(Contact, OwnUin));
    auto stranger = Connect();
    // A wrong cookie closes only the new connection. The genuine one keeps working, and its record
    // stays connected.
    stranger->Send(V8Peer::PeerInit({Contact.Uin, 0xBAD, Contact.Port}, OwnUin));
    ASSERT_TRUE(WaitUntil([&] { return stranger->Closed(); }));
    EXPECT_TRUE(PassesMessagesOn(*genuine));
    EXPECT_TRUE(manager->FindPeer(Contact.Uin)->Connected);
}

TEST_F(DirectControlTest, AnnouncingAContactAgainClosesItsConnection)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    // Announcing the contact again closes its connection and replaces the cookie and port in its
    // record.
    manager->AddPeer(Contact.Uin, 0x99, 0, 0, 5000);
    EXPECT_TRUE(WaitUntil([&] { return peer->Closed(); }));
    const TPeerRecord* record = manager->FindPeer(Contact.Uin);
    EXPECT_FALSE(record->Connected);
    EXPECT_EQ(record->Connection, nullptr);
    EXPECT_EQ(record->PeerCookie, 0x99u);
    EXPECT_EQ(record->Port, 5000);
}

TEST_F(DirectControlTest, IdleStrangersAreBoundedAndClosedAfterTheLimit)
{
    auto contact = Connect();
    ASSERT_TRUE(contact->Handshake(Contact, OwnUin));
    const int threadsBefore = ThreadCount();
    std::vector<std::unique_ptr<V8Peer>> strangers;
    auto closedCount = [&] {
        std::size_t closed = 0;
        for (auto& stranger : strangers)
            closed += stranger->Closed() ? 1 : 0;
        return closed;
    };
    // One at a time: each is held, and once the bound is reached each closes the oldest one held.
    for (std::size_t i = 0; i < 100; ++i) {
        strangers.push_back(Connect());
        ASSERT_TRUE(WaitUntil([&] {
            // Below the bound, each stranger raises the count by one. From there on, stranger i
            // closes stranger i - MaxUnidentified, the oldest one held, so at i == MaxUnidentified
            // the first stranger is closed.
            return i < TicqDCM::MaxUnidentified ? manager->UnidentifiedCount() == i + 1
                                                : strangers[i - TicqDCM::MaxUnidentified]->Closed();
        }, 30s)) << i;
    }
    EXPECT_EQ(manager->UnidentifiedCount(), TicqDCM::MaxUnidentified);
    // One socket thread per held connection, and a few that are still ending.
    EXPECT_LE(ThreadCount(), threadsBefore + int(TicqDCM::MaxUnidentified) + 4);
    EXPECT_TRUE(PassesMessagesOn(*contact));
    // Lowered while strangers are held, the limit still closes every one of them, and only the
    // identified contact remains.
    manager->IdentifyLimit = 500ms;
    EXPECT_TRUE(WaitUntil([&] { return closedCount() == 100; }, 30s));
    EXPECT_EQ(manager->ConnectionCount(), 1u);
    EXPECT_FALSE(contact->Closed());
    auto late = Connect();
    // Even after all that, a new peer can still identify itself.
    EXPECT_TRUE(late->Handshake(OtherContact, OwnUin));
}

TEST_F(DirectControlTest, DestroyingTheManagerClosesIdentifiedAndUnidentifiedConnections)
{
    auto identified = Connect();
    ASSERT_TRUE(identified->Handshake(Contact, OwnUin));
    auto stranger = Connect();
    ASSERT_TRUE(WaitUntil([&] { return manager->ConnectionCount() == 2; }));
    // Destroying the manager while one connection is identified and one is not must close both.
    manager.reset();
    EXPECT_TRUE(WaitUntil([&] { return identified->Closed() && stranger->Closed(); }));
}

TEST_F(DirectControlTest, PeerClosingDropsItsConnection)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    peer->Close();
    // The peer's close removes the connection from the count and clears the record's Connection.
    EXPECT_TRUE(WaitUntil([&] { return manager->ConnectionCount() == 0; }));
    EXPECT_EQ(manager->FindPeer(Contact.Uin)->Connection, nullptr);
}

TEST_F(DirectControlTest, PacketTargetMayDestroyTheManagerFromInsideTheConnectionsEvent)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    // The first packet passed on destroys the manager.
    manager->OnPeerPacket = [this](TMySocket*, uint32_t, uint32_t, uint8_t*) { manager.reset(); };
    // Two framed packets in one write, so the second is already buffered when the manager goes.
    // The test requires the peer to end up closed.
    peer->SendRaw(std::string{2, 0} + "ab" + std::string{2, 0} + "cd");
    EXPECT_TRUE(WaitUntil([&] { return manager == nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return peer->Closed(); }));
}

}  // namespace

namespace {

// A stranger who reconnects whenever it is closed cannot shut a genuine peer out.
TEST_F(DirectControlTest, GenuinePeerGetsInWhileStrangersHoldEverySlot)
{
    std::vector<std::unique_ptr<V8Peer>> strangers;
    for (std::size_t i = 0; i < TicqDCM::MaxUnidentified; ++i) {
        strangers.push_back(Connect());
        // Fills every unidentified slot, one at a time.
        ASSERT_TRUE(WaitUntil([&] { return manager->UnidentifiedCount() == i + 1; })) << i;
    }
    auto contact = Connect();
    ASSERT_TRUE(contact->Handshake(Contact, OwnUin));
    // A newcomer arriving while all slots are held closes the oldest stranger, not the newest.
    // Once the contact identifies, one slot stays free.
    EXPECT_TRUE(WaitUntil([&] { return strangers.front()->Closed(); }));
    EXPECT_FALSE(strangers.back()->Closed());
    EXPECT_EQ(manager->UnidentifiedCount(), TicqDCM::MaxUnidentified - 1);
    EXPECT_TRUE(PassesMessagesOn(*contact));
}

TEST_F(DirectControlTest, OnlyTheMostRecentlyAnnouncedContactsAreKept)
{
    auto peer = Connect();
    ASSERT_TRUE(peer->Handshake(Contact, OwnUin));
    // Contact was announced first, OtherContact second; these fill the table.
    for (uint32_t uin = 5000; uin < 5000 + TicqDCM::MaxPeers - 2; ++uin)
        manager->AddPeer(uin, uin, 0x0100007F, 0x0100007F, 4000);
    ASSERT_NE(manager->FindPeer(Contact.Uin), nullptr);
    // Announcing OtherContact again adds no entry and makes it recent. Contact is now the least
    // recently announced but is still kept.
    manager->AddPeer(OtherContact.Uin, OtherContact.Cookie, 0x0100007F, 0x0100007F, OtherContact.Port);
    ASSERT_NE(manager->FindPeer(Contact.Uin), nullptr);
    // A new UIN in a full table evicts Contact and closes its connection. Its later init is then
    // refused.
    manager->AddPeer(999999, 1, 0x0100007F, 0x0100007F, 4000);
    EXPECT_EQ(manager->FindPeer(Contact.Uin), nullptr);
    EXPECT_NE(manager->FindPeer(OtherContact.Uin), nullptr);
    EXPECT_NE(manager->FindPeer(5000), nullptr);
    EXPECT_NE(manager->FindPeer(999999), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return peer->Closed(); }));
    EXPECT_TRUE(WaitUntil([&] { return manager->ConnectionCount() == 0; }));
    auto again = Connect();
    again->Send(V8Peer::PeerInit(Contact, OwnUin));
    EXPECT_TRUE(WaitUntil([&] { return again->Closed(); }));
}

// Garbage from many peers writes its line once, and the count of the repeats when the window ends.
TEST_F(DirectControlTest, SameReportWithinTheWindowBecomesOneLineWithACount)
{
    // Ten peers send the same over-long length within the one-second window. The first report
    // comes at once, and one line counting the other nine follows when the window ends.
    manager->RepeatWindow = 1000ms;
    std::vector<std::unique_ptr<V8Peer>> peers;
    for (int i = 0; i < 10; ++i)
        peers.push_back(Connect());
    for (auto& peer : peers)
        peer->SendRaw(BytesOf("01 20"));
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto& peer) { return peer->Closed(); });
    }));
    EXPECT_EQ(errors, std::vector<std::string>{"Buffer Overrun Error"});
    ASSERT_TRUE(WaitUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors[1], "Buffer Overrun Error repeated 9 times");
    // A window with no repeats closes: the next one is reported at once.
    WaitUntil([] { return false; }, 1200ms);
    EXPECT_EQ(errors.size(), 2u);
    auto late = Connect();
    late->SendRaw(BytesOf("01 20"));
    ASSERT_TRUE(WaitUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors[2], "Buffer Overrun Error");
}

TEST_F(DirectControlTest, DropsWithoutAReportAreWarnedInTheLog)
{
    // Captures the category's warnings so each of the three drops below can be found there.
    parrox::test::LogCapture capture("parrox.direct=true");
    auto stranger = Connect();
    stranger->Send(V8Peer::Message(2030, 1, 1, "spoofed"));
    ASSERT_TRUE(WaitUntil([&] { return capture.Has(QtWarningMsg, "has not identified itself is dropped"); }))
        << capture.All();
    auto unknown = Connect();
    unknown->Send(V8Peer::PeerInit({777, Contact.Cookie, 4000}, OwnUin));
    ASSERT_TRUE(WaitUntil([&] { return unknown->Closed(); }));
    EXPECT_TRUE(capture.Has(QtWarningMsg, "a peer init from 777, who is no announced contact")) << capture.All();
    // The closing warning names the limit in milliseconds.
    manager->IdentifyLimit = 100ms;
    EXPECT_TRUE(WaitUntil([&] { return stranger->Closed(); }));
    EXPECT_TRUE(capture.Has(QtWarningMsg, "did not identify itself within 100 ms is closed")) << capture.All();
}

}  // namespace
