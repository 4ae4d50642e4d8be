/*
 * Drives a TICQClient against an in-process test server and a scripted V8Peer to check how the
 * client accepts and answers direct peer connections. The fixture signs the client on and reads
 * the announced listening port, kind and cookie back from the status packet (SNAC 1/0x1E). It then
 * announces a contact with a 3/0x0B online notice carrying a TLV 0x0C block, after which the peer
 * connects to the announced port and runs the handshake. Messages the peer sends reach
 * OnMessageRecv, which answers through the server. Acknowledgements, auto-message answers and
 * errors are checked in the peer's packets and the fixture's log. Further tests check what is
 * announced and listened on when direct connections are disabled or a SOCKS4 proxy is set.
 */
#include "icq/ICQClient.h"

#include "direct/PeerPackets.h"
#include "support/LogCapture.h"
#include "support/OscarTestServer.h"
#include "support/PacketHex.h"
#include "support/Socks4aTestServer.h"
#include "support/V8Peer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::OscarTestServer;
using parrox::test::Socks4aTestServer;
using parrox::test::V8Peer;
using parrox::test::WaitUntil;

constexpr uint32_t OwnUin = 123456;
// Its Uin, Cookie and Port. AnnounceContact announces exactly these values, so a peer using them
// in its handshake is recognised.
const V8Peer::Identity Contact{1001, 0x11223344, 4000};

// Writes the low size bytes of value, most significant first: BE(3000, 2) gives 0B B8. Higher
// bytes are dropped.
std::string BE(uint32_t value, int size)
{
    std::string bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

std::string Tlv(uint16_t type, const std::string& value)
{
    return BE(type, 2) + BE(value.size(), 2) + value;
}

// The direct-connection block of the status packet: address, port, connection kind and cookie.
struct Announced {
    std::string Address;  // the 4 bytes as sent
    uint32_t Port = 0;
    uint8_t Kind = 0;
    uint32_t Cookie = 0;
};

// Reads size bytes starting at at as one number, most significant first: 00 0C gives 12.
uint32_t BigEndian(const std::string& bytes, std::size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The TCP ports this process listens on: its own sockets found in the system's table of
// listening sockets.
std::set<uint32_t> OwnListeningPorts()
{
    std::set<std::string> ownSockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        if (!failed && target.rfind("socket:[", 0) == 0)
            ownSockets.insert(target.substr(8, target.size() - 9));
    }
    std::set<uint32_t> ports;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeouts, inode;
            // The local address is the second column, the state the fourth and the inode the
            // tenth. The header row was read off before the loop.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeouts >> inode;
            if (state == "0A" && ownSockets.count(inode) != 0)
                ports.insert(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    return ports;
}

// A bot signed on at a test server, answering every message through the server as the bot does.
class DirectClientTest : public ::testing::Test {
protected:
    // Points the client at the server's login port on loopback. It records every message, packet
    // acknowledgement and error in log as "msg <uin> <text>", "ack <id>" and "error <type>
    // <text>".
    DirectClientTest()
    {
        Server.AcceptAccount(OwnUin, "secret");
        Client.ICQServer = "127.0.0.1";
        Client.ICQPort = Server.LoginPort();
        Client.UIN = OwnUin;
        Client.Password = "secret";
        Client.AutoAwayMessage = "I am away";
        Client.OnMessageRecv = [this](TICQClient* sender, std::string text, std::string uin) {
            log.push_back("msg " + uin + " " + text);
            // The reply goes through the server, not over the peer connection, which is why tests
            // count the server's text messages.
            sender->SendText(std::stoul(uin), "re: " + text);
        };
        Client.OnDirectPacketAck = [this](TICQClient*, uint16_t id) { log.push_back("ack " + std::to_string(id)); };
        Client.OnError = [this](TICQClient*, TErrorType type, std::string text, int) {
            log.push_back("error " + std::to_string(type) + " " + text);
        };
    }

    // Signs on afresh and waits until the status packet has arrived.
    void SignOn()
    {
        // Clears the record so that the wait below and StatusBlock see only this sign-on's
        // packets. Tests that sign on twice rely on reading the second status packet.
        Server.ClearRecord();
        Client.SignOn(0, false);
        ASSERT_TRUE(WaitUntil([&] {
            const auto snacs = Server.ServiceSnacs();
            return Client.IsLoggedIn() &&
                   std::any_of(snacs.begin(), snacs.end(), [](const auto& frame) { return frame.IsSnac(1, 0x1E); });
        }));
    }

    // Returns the 0x0C TLV of the first recorded status packet, or records a failure and returns
    // zeros. The TLV value holds the address in bytes 0 to 3, the port in 4 to 7, the kind in 8
    // and the cookie, read most significant first, in 11 to 14.
    Announced StatusBlock() const
    {
        for (const auto& frame : Server.ServiceSnacs()) {
            if (!frame.IsSnac(1, 0x1E))
                continue;
            const std::string body = frame.SnacBody();
            // Walks the TLVs while a whole type and length header remains. Every other TLV is
            // skipped by its 4 header bytes plus its length.
            for (std::size_t at = 0; at + 4 <= body.size();) {
                const uint32_t type = BigEndian(body, at, 2);
                const uint32_t length = BigEndian(body, at + 2, 2);
                // A length of 15 is the least that reaches through the cookie.
                if (type == 0x0C && length >= 15)
                    return {body.substr(at + 4, 4), BigEndian(body, at + 8, 4), static_cast<uint8_t>(body[at + 12]),
                            BigEndian(body, at + 15, 4)};
                at += 4 + length;
            }
        }
        ADD_FAILURE() << "no status packet";
        return {};
    }

    // The contact's online notice; its cookie travels as a little-endian word in TLV 0x000C.
    void AnnounceContact(uint8_t kind = 4, bool externalFirst = false)
    {
        const std::string cookie{static_cast<char>(Contact.Cookie), static_cast<char>(Contact.Cookie >> 8),
                                 static_cast<char>(Contact.Cookie >> 16), static_cast<char>(Contact.Cookie >> 24)};
        // Mirrors what StatusBlock reads: the address, a 4-byte port, the kind, a 2-byte 8, the
        // cookie in little-endian order, then zero padding.
        const std::string block = std::string("\x7F\x00\x00\x01", 4) + BE(Contact.Port, 4) + std::string(1, kind) +
                                  BE(8, 2) + cookie + std::string(8, '\0') + BE(0, 4) + BE(0, 4) + std::string(6, '\0');
        const std::string external = Tlv(0x0A, std::string("\x7F\x00\x00\x01", 4));
        const std::string internal = Tlv(0x0C, block);
        const std::string uin = std::to_string(Contact.Uin);
        // The UIN as a length-prefixed string, a zero word and a word 3 that matches the three
        // TLVs after it: TLV 6, then the two address TLVs in the chosen order.
        Server.SendSnac(3, 0x0B, 0,
                        std::string(1, static_cast<char>(uin.size())) + uin + BE(0, 2) + BE(3, 2) + Tlv(6, BE(0, 4)) +
                            (externalFirst ? external + internal : internal + external));
        // Clears the log before the wait in which the notices are handled, so tests see only what
        // this announcement raises.
        log.clear();
        Server.SendOnlineNotice(9, 0);  // a marker: once it is handled, so is the notice before it
        // The condition never holds, so this just lets events run for 100 ms. Its result is
        // ignored.
        WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    std::unique_ptr<V8Peer> ConnectedPeer()
    {
        // Connects to the port from the last status packet and handshakes as Contact. A failed
        // handshake is recorded, but the peer is still returned.
        auto peer = std::make_unique<V8Peer>(StatusBlock().Port);
        EXPECT_TRUE(peer->Handshake(Contact, OwnUin));
        return peer;
    }

    // The message packet the peer received last, unscrambled.
    TPeerMessage LastReceived(V8Peer& peer)
    {
        // Requires at least one received packet. Peer packets are scrambled, so the fields are
        // read through ReadPeerMessage.
        const std::string packet = peer.Packets().back();
        TPeerMessage message;
        EXPECT_TRUE(ReadPeerMessage(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), message));
        return message;
    }

    OscarTestServer Server;
    TICQClient Client;
    std::vector<std::string> log;
};

TEST_F(DirectClientTest, StatusPacketAnnouncesTheListeningPortAndTheCookie)
{
    SignOn();
    const Announced block = StatusBlock();
    // The port lies within 3000 to 50000, the kind is 4 and a cookie is set. The connect below
    // shows the port really listens.
    EXPECT_GE(block.Port, 3000u);
    EXPECT_LE(block.Port, 50000u);
    EXPECT_EQ(block.Kind, 4);
    EXPECT_NE(block.Cookie, 0u);
    V8Peer peer(block.Port);
    EXPECT_TRUE(peer.Connected());
}

TEST_F(DirectClientTest, WithoutDirectConnectionsNothingListensAndTheBlockIsEmpty)
{
    SignOn();
    // Remembers a port that was listening, so that after signing on again without direct
    // connections it can be shown to accept nothing.
    const uint32_t port = StatusBlock().Port;
    Client.DisableDirectConnections = true;
    SignOn();
    const Announced block = StatusBlock();
    EXPECT_EQ(HexOf(block.Address), GoldenHex("00 00 00 00"));
    EXPECT_EQ(block.Port, 0u);
    EXPECT_EQ(block.Cookie, 0u);
    V8Peer peer(port);
    EXPECT_FALSE(peer.Connected());
}

// Without a proxy the one new listening port is the one announced. Behind a proxy the port
// announced is 0, as no peer could reach it: then nothing listens at all.
TEST_F(DirectClientTest, BehindAProxyNothingListens)
{
    Socks4aTestServer proxy;
    // The ports listening before sign-on. Afterwards the set must grow by exactly the announced
    // port.
    std::set<uint32_t> expected = OwnListeningPorts();
    SignOn();
    const uint32_t announced = StatusBlock().Port;
    EXPECT_NE(announced, 0u);
    expected.insert(announced);
    EXPECT_EQ(OwnListeningPorts(), expected);

    Client.ProxyType = P_SOCKS4;
    Client.ProxyHost = "127.0.0.1";
    Client.ProxyPort = proxy.Port();
    Client.ProxyResolve = true;
    SignOn();
    // Through the proxy the announced port is 0, and the earlier listening port is gone with no
    // new one in its place.
    EXPECT_EQ(StatusBlock().Port, 0u);
    expected.erase(announced);
    EXPECT_EQ(OwnListeningPorts(), expected);
    // Both grants belong to the second sign-on, the only one made through the proxy.
    EXPECT_EQ(proxy.Granted().size(), 2u);
}

TEST_F(DirectClientTest, TextMessageIsAnsweredThroughTheServerAndAcknowledgedToThePeer)
{
    SignOn();
    AnnounceContact();
    auto peer = ConnectedPeer();
    // The arguments are subcommand, sequence, type and text, as ReadPeerMessage later reports
    // them.
    peer->Send(V8Peer::Message(2030, 0x1234, 1, "hello"));
    // Four packets at the peer: the three of the handshake, then the acknowledgement of this
    // message.
    ASSERT_TRUE(WaitUntil([&] { return Server.TextMessageCount() == 1 && peer->Packets().size() == 4; }));
    EXPECT_EQ(log, std::vector<std::string>{"msg 1001 hello"});
    EXPECT_EQ(Server.TextMessages()[0].UIN, Contact.Uin);
    EXPECT_EQ(Server.TextMessages()[0].Text, "re: hello");
    EXPECT_EQ(peer->Packets().back().size(), 40u);
    const TPeerMessage ack = LastReceived(*peer);
    EXPECT_EQ(ack.Subcommand, 2010);
    EXPECT_EQ(ack.Sequence, 0x1234);
}

TEST_F(DirectClientTest, AcknowledgementRaisesAnEventAndCancelIsNotAnswered)
{
    SignOn();
    AnnounceContact();
    auto peer = ConnectedPeer();
    // 2000 is the cancel and 2010 the acknowledgement. Only the acknowledgement raises
    // OnDirectPacketAck, with its sequence 8. Neither is answered, so the peer keeps just its
    // three handshake packets.
    peer->Send(V8Peer::Message(2000, 7, 1, ""));
    peer->Send(V8Peer::Message(2010, 8, 1, ""));
    ASSERT_TRUE(WaitUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"ack 8"});
    EXPECT_EQ(peer->Packets().size(), 3u);
}

TEST_F(DirectClientTest, AutoMessageRequestIsAnsweredWithTheAwayMessage)
{
    SignOn();
    AnnounceContact();
    auto peer = ConnectedPeer();
    // Type 0x03E8 asks for the away text. The answer is a 2010 that echoes sequence and type and
    // ends in a little-endian length of 10, then the text with its zero byte. It is not delivered
    // to OnMessageRecv.
    peer->Send(V8Peer::Message(2030, 12, 0x03E8, ""));
    ASSERT_TRUE(WaitUntil([&] { return peer->Packets().size() == 4; }));
    const TPeerMessage response = LastReceived(*peer);
    EXPECT_EQ(response.Subcommand, 2010);
    EXPECT_EQ(response.Sequence, 12);
    EXPECT_EQ(response.Type, 0x03E8);
    const std::string& packet = peer->Packets().back();
    EXPECT_EQ(packet.substr(packet.size() - 12), std::string("\x0A\x00I am away\x00", 12));
    EXPECT_TRUE(log.empty());
}

TEST_F(DirectClientTest, MessageThatDoesNotVerifyIsDroppedWithAWarning)
{
    SignOn();
    AnnounceContact();
    auto peer = ConnectedPeer();
    // Turns on the warning category so the drop can be seen in the captured log.
    const parrox::test::LogCapture warnings("parrox.icq.warning=true");
    // A message command too short to carry a check word.
    peer->Send(std::string("\x02\x00\x00\x00", 4));
    ASSERT_TRUE(WaitUntil([&] { return warnings.Has(QtWarningMsg, "from contact 1001 that does not verify dropped"); }));
    EXPECT_TRUE(log.empty());
    // No acknowledgement follows: the peer still holds only its three handshake packets.
    EXPECT_EQ(peer->Packets().size(), 3u);
}

TEST_F(DirectClientTest, ExternalAddressBeforeTheKindStillAnnouncesTheContact)
{
    SignOn();
    // TLV 0x0A comes before 0x0C. The contact must still be recognised, so its handshake succeeds
    // and the connection stays open.
    AnnounceContact(4, true);
    EXPECT_TRUE(log.empty());
    auto peer = ConnectedPeer();
    EXPECT_FALSE(peer->Closed());
}

TEST_F(DirectClientTest, UnknownConnectionKindIsAWarningAndTheContactStaysUnknown)
{
    SignOn();
    // Kind 1 is reported as error type 2 and the contact is not recorded, so its init is refused
    // and the connection closed without a reply.
    AnnounceContact(1);
    EXPECT_EQ(log, std::vector<std::string>{
                       "error 2 Cannot establish direct connection because remote client uses unknown proxy type"});
    V8Peer peer(StatusBlock().Port);
    peer.Send(V8Peer::PeerInit(Contact, OwnUin));
    EXPECT_TRUE(WaitUntil([&] { return peer.Closed(); }));
    EXPECT_TRUE(peer.Packets().empty());
}

TEST_F(DirectClientTest, WithoutAManagerTheUnknownKindRaisesNothing)
{
    // With direct connections disabled, the same announcement reports nothing.
    Client.DisableDirectConnections = true;
    SignOn();
    AnnounceContact(1);
    EXPECT_TRUE(log.empty());
}

}  // namespace
