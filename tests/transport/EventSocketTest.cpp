#include "transport/EventSocket.h"

#include "common/ICQLang.h"
#include "support/LoopbackPeer.h"
#include "support/WaitUntil.h"
#include "transport/ResolveHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using parrox::test::LoopbackPeer;
using parrox::test::RefusingPort;
using parrox::test::WaitUntil;

// Lets the socket threads run for a moment without asserting anything about time.
void LetThreadsRun()
{
    // The condition never holds, so this always waits the full 30 ms and ignores the result.
    WaitUntil([] { return false; }, std::chrono::milliseconds(30));
}

// Records every event of one socket, in order.
struct Recorder {
    std::vector<std::string> events;
    std::string received;

    void Listen(TEventSocket& socket)
    {
        socket.OnConnect = [this](TEventSocket*) { events.push_back("connect"); };
        socket.OnError = [this](TEventSocket*, TErrorType type, std::string text) {
            // Only ERR_SOCKET errors get the "error:" prefix, so a comparison with "error:..."
            // checks the error type as well as the text.
            events.push_back((type == ERR_SOCKET ? "error:" : "other error:") + text);
        };
        socket.OnDisconnect = [this](TEventSocket*) { events.push_back("disconnect"); };
        socket.OnConnectError = [this](TEventSocket*) { events.push_back("connect error"); };
        socket.OnReceive = [this](TEventSocket*, const uint8_t* bytes, uint32_t count) {
            received.append(reinterpret_cast<const char*>(bytes), count);
        };
        socket.OnDataSent = [this](TEventSocket*) { events.push_back("data sent"); };
    }

    long Count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    // Values cycle through 0 to 252, so a shifted, lost or repeated block shows up as a mismatch.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 253);
    return bytes;
}

class EventSocketTest : public ::testing::Test {
protected:
    std::unique_ptr<TEventSocket> MakeSocket(uint16_t port, const std::string& host = "127.0.0.1")
    {
        auto socket = std::make_unique<TEventSocket>();
        socket->Host = host;
        socket->Port = port;
        // Established from the start, so received bytes go to OnReceive at once; one test turns it
        // off.
        socket->Established = true;
        recorder.Listen(*socket);
        return socket;
    }

    // Connects to the peer and waits until the socket has reported its empty queue once.
    std::unique_ptr<TEventSocket> Connected()
    {
        auto socket = MakeSocket(peer.Port());
        socket->Connect();
        // Waiting for the accept as well makes the peer's connection 0 belong to this socket.
        EXPECT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 1 && peer.Accepted() == 1; }));
        return socket;
    }

    // Connected, with the empty-queue report made, to a peer that accepted and then reads nothing.
    std::unique_ptr<TEventSocket> ConnectedToAPeerThatStopsReading()
    {
        // The empty-queue report can come while the peer is paused. The peer runs only until it
        // has accepted and is then paused again, so it reads nothing more.
        peer.SetPaused(true);
        auto socket = MakeSocket(peer.Port());
        socket->Connect();
        EXPECT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 1; }));
        peer.SetPaused(false);
        EXPECT_TRUE(WaitUntil([&] { return peer.Accepted() == 1; }));
        peer.SetPaused(true);
        return socket;
    }

    LoopbackPeer peer;
    Recorder recorder;
};

TEST_F(EventSocketTest, ConnectIsFollowedByOneEmptyQueueReport)
{
    auto socket = Connected();
    // The exact list also shows no second report and no error.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connect", "data sent"}));
    EXPECT_TRUE(socket->Connected);
    EXPECT_TRUE(socket->Active);
    EXPECT_TRUE(socket->Outgoing);
    EXPECT_GE(socket->Socket, 0);
}

TEST_F(EventSocketTest, ExchangesBytesBothWaysAndReportsEachWrittenBatch)
{
    auto socket = Connected();
    peer.Send("hello");
    EXPECT_TRUE(WaitUntil([&] { return recorder.received == "hello"; }));
    socket->SendString("ping");
    // The count is 2: one report after connecting and one for the "ping" batch.
    EXPECT_TRUE(WaitUntil([&] { return peer.Received() == "ping" && recorder.Count("data sent") == 2; }));
}

// The worker reports a written batch before it reads again, so once the peer's answer has
// arrived every report of the batch before it has been made.
TEST_F(EventSocketTest, SendOfNothingQueuesNothingAndRaisesNoReport)
{
    auto socket = Connected();
    // A zero count queues nothing. The peer's answer comes after the "x" report, so a report for
    // the empty send would make the count 3.
    socket->Send("ignored", 0);
    socket->SendString("x");
    ASSERT_TRUE(WaitUntil([&] { return peer.Received() == "x"; }));
    peer.Send("y");
    ASSERT_TRUE(WaitUntil([&] { return recorder.received == "y"; }));
    EXPECT_EQ(recorder.Count("data sent"), 2);
}

TEST_F(EventSocketTest, SendLongerThanOneChunkArrivesWhole)
{
    auto socket = Connected();
    // 3 MiB plus 17 bytes spans several chunks and ends with a partial one.
    const std::string bytes = Pattern(3 * 1024 * 1024 + 17);
    socket->Send(bytes.data(), bytes.size());
    // With >= the wait also ends on extra bytes, which then fail the comparison instead of
    // hanging.
    ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() >= bytes.size(); }));
    // EXPECT_TRUE keeps a mismatch from printing both multi-megabyte strings.
    EXPECT_TRUE(peer.Received() == bytes);
    // The whole send is reported as one batch, after the one for connecting.
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 2; }));
}

TEST_F(EventSocketTest, PeerClosingOrResettingRaisesDisconnectOnly)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        // The peer is shared by both rounds, so index names this round's connection.
        recorder = Recorder{};
        auto socket = MakeSocket(peer.Port());
        const std::size_t index = peer.Accepted();
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return peer.Accepted() == index + 1 && recorder.Count("connect") == 1; }));
        reset ? peer.Reset(index) : peer.Close(index);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count("disconnect") == 1; }));
        EXPECT_EQ(recorder.events.back(), "disconnect");
        EXPECT_EQ(recorder.Count("connect error"), 0);
        // After the disconnect the socket is inactive and has given up its handle.
        EXPECT_FALSE(socket->Active);
        EXPECT_EQ(socket->Socket, -1);
    }
}

TEST_F(EventSocketTest, PeerResetDuringALargeSendRaisesDisconnectOnly)
{
    auto socket = ConnectedToAPeerThatStopsReading();
    // 32 MiB is far more than a peer that does not read lets through, so the worker is still
    // sending when the reset comes.
    const std::string bytes = Pattern(32 * 1024 * 1024);
    socket->Send(bytes.data(), bytes.size());
    LetThreadsRun();
    peer.Reset();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("disconnect") == 1; }));
    // The unfinished batch gets no report, and the reset gives no error event.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connect", "data sent", "disconnect"}));
}

// A peer that stops reading cannot make the queue grow without bound: once more than the bound
// waits, the next send ends the connection with the send error, as a dropped connection would.
TEST_F(EventSocketTest, PeerThatStopsReadingEndsTheConnectionOnceTheQueueIsFull)
{
    auto socket = ConnectedToAPeerThatStopsReading();
    const std::string frame = Pattern(64 * 1024);
    // The 1 GiB cap ends the loop even if no bound is ever reached.
    const std::size_t giveUpAfter = 1024 * 1024 * 1024;
    std::size_t queued = 0;
    while (socket->Active && queued < giveUpAfter) {
        socket->Send(frame.data(), frame.size());
        queued += frame.size();
        // After every 1 MiB (16 frames of 64 KiB) the worker and the main loop get a moment, so
        // the error can be delivered and clear Active.
        if (queued % (1024 * 1024) == 0)
            LetThreadsRun();
    }
    ASSERT_FALSE(socket->Active) << queued << " bytes queued and the connection still stands";
    EXPECT_EQ(recorder.events.back(), "error:" + ErrorText(LANG_EN, 10));
    // ENOBUFS is the code the socket keeps for a full queue.
    EXPECT_EQ(socket->ErrorCode, ENOBUFS);
}

TEST_F(EventSocketTest, DestinationIsLookedUpBeforeConnectingUnlessTheProxyResolvesIt)
{
    for (const bool proxyResolves : {false, true}) {
        SCOPED_TRACE(proxyResolves ? "proxy resolves" : "looked up here");
        recorder = Recorder{};
        auto socket = MakeSocket(peer.Port());
        socket->DestHost = "localhost";
        socket->ProxyResolve = proxyResolves;
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == 1; }));
        // With ProxyResolve the destination stays unresolved at 0; otherwise "localhost" is looked
        // up as 127.0.0.1. The connection's own host is resolved either way.
        EXPECT_EQ(socket->DestAddress, proxyResolves ? 0u : ResolveHost("127.0.0.1"));
        EXPECT_EQ(socket->Address, ResolveHost("127.0.0.1"));
    }
}

TEST_F(EventSocketTest, RefusedConnectRaisesConnectErrorAndKeepsItsText)
{
    // Nothing listens on RefusingPort, so the connect is refused.
    auto socket = MakeSocket(RefusingPort());
    socket->Connect();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connect error"}));
    // The event carries no text, so the socket keeps the text and the code for the owner to read.
    EXPECT_EQ(socket->ErrorText, ErrorText(LANG_EN, 12));
    EXPECT_EQ(socket->ErrorCode, ECONNREFUSED);
    EXPECT_FALSE(socket->Active);
    EXPECT_FALSE(socket->Connected);
}

TEST_F(EventSocketTest, UnknownHostRaisesErrorInTheSocketsLanguage)
{
    // A .invalid name never resolves, so the port is never used.
    auto socket = MakeSocket(5190, "no-such-host.invalid");
    socket->ErrorLanguage = LANG_RU;
    socket->Connect();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:" + ErrorText(LANG_RU, 11)}));
    // A failed lookup leaves Address at NoAddress.
    EXPECT_EQ(socket->Address, NoAddress);
    EXPECT_FALSE(socket->Active);
}

TEST_F(EventSocketTest, AttachedHandleReportsConnectAtOnceAndCarriesData)
{
    int pair[2];
    // The socketpair is already connected; the test keeps pair[1] as the far end and closes it
    // itself.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // A lookup of this name would fail with an error event, which the check of the first event
    // rules out.
    auto socket = MakeSocket(0, "host that must not be looked up");
    socket->Attach(pair[0]);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == 1; }));
    EXPECT_EQ(recorder.events.front(), "connect");
    EXPECT_FALSE(socket->Outgoing);
    ASSERT_EQ(::write(pair[1], "abc", 3), 3);
    EXPECT_TRUE(WaitUntil([&] { return recorder.received == "abc"; }));
    socket->SendString("back");
    char answer[4] = {};
    // A blocking read on the far end; the four bytes are expected in one read.
    ASSERT_EQ(::read(pair[1], answer, sizeof answer), 4);
    EXPECT_EQ(std::string(answer, 4), "back");
    ::close(pair[1]);
}

TEST_F(EventSocketTest, ReceivedBytesAreDroppedUntilEstablished)
{
    auto socket = MakeSocket(peer.Port());
    // With Established off, received bytes are dropped and no connect is reported.
    socket->Established = false;
    socket->Connect();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 1 && peer.Accepted() == 1; }));
    peer.Send("handshake");
    socket->SendString("mark");  // its report comes after the worker has passed the bytes on
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 2 && peer.Received() == "mark"; }));
    socket->Established = true;
    peer.Send("data");
    // Only "data" arrives; "handshake" was dropped before Established was set.
    ASSERT_TRUE(WaitUntil([&] { return !recorder.received.empty(); }));
    EXPECT_EQ(recorder.received, "data");
    EXPECT_EQ(recorder.Count("connect"), 0);
}

TEST_F(EventSocketTest, SecondConnectWhileActiveDoesNothing)
{
    auto socket = Connected();
    // The second Connect neither opens a connection nor reports again, as the single accept and
    // single connect event show.
    socket->Connect();
    socket->SendString("once");
    ASSERT_TRUE(WaitUntil([&] { return peer.Received() == "once"; }));
    EXPECT_EQ(peer.Accepted(), 1u);
    EXPECT_EQ(recorder.Count("connect"), 1);
}

TEST_F(EventSocketTest, ConnectAfterDisconnectDoesNothing)
{
    auto socket = Connected();
    socket->Disconnect();
    // Disconnect is final: Connect afterwards leaves the socket closed.
    socket->Connect();
    EXPECT_FALSE(socket->Active);
    EXPECT_EQ(socket->Socket, -1);
    ASSERT_TRUE(WaitUntil([&] { return peer.PeerClosed(); }));
    EXPECT_EQ(peer.Accepted(), 1u);
}

TEST_F(EventSocketTest, DisconnectDeliversNothingMore)
{
    auto socket = Connected();
    // "late" may already be in the worker when Disconnect runs, yet must not be delivered.
    peer.Send("late");
    socket->Disconnect();
    EXPECT_FALSE(socket->Active);
    ASSERT_TRUE(WaitUntil([&] { return peer.PeerClosed(); }));
    // A second connection's events come through the same main-loop queue after any of the first's.
    Recorder second;
    auto marker = MakeSocket(peer.Port());
    second.Listen(*marker);
    marker->Connect();
    ASSERT_TRUE(WaitUntil([&] { return second.Count("data sent") == 1; }));
    // The second socket's report has arrived, so anything the first had queued would be here by
    // now.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connect", "data sent"}));
    EXPECT_EQ(recorder.received, "");
}

TEST_F(EventSocketTest, DestroyingWhileConnectingReturnsAndDeliversNothing)
{
    LoopbackPeer full(0);
    // With the peer paused and the fillers holding its backlog, this socket's connect stays
    // pending.
    full.SetPaused(true);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {  // more than the backlog holds: later SYNs go unanswered
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(full.Port());
        address.sin_addr.s_addr = ResolveHost("127.0.0.1");
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    auto socket = MakeSocket(full.Port());
    socket->Connect();
    LetThreadsRun();
    // The destructor must return while the connect is still pending, and no event may follow.
    socket.reset();
    LetThreadsRun();
    EXPECT_TRUE(recorder.events.empty());
    for (const int filler : fillers)
        ::close(filler);
}

TEST_F(EventSocketTest, DestroyingDuringALargeSendReturns)
{
    peer.SetPaused(true);
    auto socket = MakeSocket(peer.Port());
    socket->Connect();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("data sent") == 1; }));
    const std::string bytes = Pattern(32 * 1024 * 1024);
    socket->Send(bytes.data(), bytes.size());
    LetThreadsRun();
    socket.reset();
    // Destroying in the middle of the batch makes no report for it.
    EXPECT_EQ(recorder.Count("data sent"), 1);
    // Letting the peer read shows it sees the close with only part of the bytes.
    peer.SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return peer.PeerClosed(); }));
    EXPECT_LT(peer.Received().size(), bytes.size());
}

TEST_F(EventSocketTest, DestroyingWhileLookingUpAHostReturns)
{
    auto socket = MakeSocket(5190, "no-such-host.invalid");
    socket->Connect();
    // Destroyed while the lookup of a name that never resolves is running; no error may come
    // afterwards.
    socket.reset();
    LetThreadsRun();
    EXPECT_TRUE(recorder.events.empty());
}

// Each case ends the socket from inside one of its own events; the worker that delivered the
// event must neither be waited for there nor touch the freed object afterwards.
TEST_F(EventSocketTest, HandlerMayDestroyItsOwnSocket)
{
    struct Case {
        const char* event;
        void (*trigger)(LoopbackPeer&);
    };
    // Receive sends to the newest connection and disconnect closes it; connect and data sent come
    // without a trigger.
    const Case cases[] = {
        {"connect", [](LoopbackPeer&) {}},
        {"data sent", [](LoopbackPeer&) {}},
        {"receive", [](LoopbackPeer& p) { p.Send("bye", p.Accepted() - 1); }},
        {"disconnect", [](LoopbackPeer& p) { p.Close(p.Accepted() - 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const std::size_t index = peer.Accepted();
        std::unique_ptr<TEventSocket> socket = MakeSocket(peer.Port());
        // destroy resets the unique_ptr held by the test, ignoring the pointer the event passes.
        auto destroy = [&](TEventSocket*) { socket.reset(); };
        const std::string event = c.event;
        if (event == "connect")
            socket->OnConnect = destroy;
        if (event == "data sent")
            socket->OnDataSent = destroy;
        if (event == "receive")
            socket->OnReceive = [&](TEventSocket*, const uint8_t*, uint32_t) { socket.reset(); };
        if (event == "disconnect")
            socket->OnDisconnect = destroy;
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return peer.Accepted() == index + 1; }));
        LetThreadsRun();
        c.trigger(peer);
        // A null socket shows the handler ran and the destructor returned.
        ASSERT_TRUE(WaitUntil([&] { return socket == nullptr; }));
        // The peer seeing its connection closed shows the destruction closed the handle.
        EXPECT_TRUE(WaitUntil([&] { return peer.PeerClosed(index); }));
    }
}

// A last word queued just before leaving (a sign-off) must still reach the peer, whether the owner
// disconnects or destroys the socket, even from inside an event while the worker waits.
TEST_F(EventSocketTest, BytesQueuedBeforeLeavingStillReachThePeer)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disconnected");
        const std::size_t index = peer.Accepted();
        std::unique_ptr<TEventSocket> socket = MakeSocket(peer.Port());
        socket->OnReceive = [&](TEventSocket*, const uint8_t*, uint32_t) {
            // "bye" is queued from inside the receive event, and the socket is ended right after.
            socket->SendString("bye");
            if (destroy)
                socket.reset();
            else
                socket->Disconnect();
        };
        socket->Connect();
        ASSERT_TRUE(WaitUntil([&] { return peer.Accepted() == index + 1; }));
        peer.Send("go", index);
        ASSERT_TRUE(WaitUntil([&] { return peer.PeerClosed(index); }));
        // Exactly "bye": queued bytes are written before the handle is closed.
        EXPECT_EQ(peer.Received(index), "bye");
    }
}

// A modal dialog in a handler runs a nested main loop; other sockets' events must go on meanwhile.
TEST_F(EventSocketTest, HandlerMayRunANestedLoopWhileOtherSocketsDeliver)
{
    auto first = Connected();
    Recorder other;
    auto second = MakeSocket(peer.Port());
    other.Listen(*second);
    second->Connect();
    ASSERT_TRUE(WaitUntil([&] { return peer.Accepted() == 2 && other.Count("data sent") == 1; }));
    bool nestedSawSecond = false;
    first->OnReceive = [&](TEventSocket*, const uint8_t*, uint32_t) {
        // Index 1 is the second socket's connection, accepted after the first.
        peer.Send("to second", 1);
        // This WaitUntil runs a nested loop inside the first socket's delivery, so the second's
        // receive must arrive while it is still running.
        nestedSawSecond = WaitUntil([&] { return other.received == "to second"; });
    };
    peer.Send("to first", 0);
    ASSERT_TRUE(WaitUntil([&] { return nestedSawSecond; }));
}

TEST_F(EventSocketTest, HandlerMayDestroyItsSocketOnConnectError)
{
    std::unique_ptr<TEventSocket> socket = MakeSocket(RefusingPort());
    // Destroying from inside the connect error must not touch the freed socket.
    socket->OnConnectError = [&](TEventSocket*) { socket.reset(); };
    socket->Connect();
    EXPECT_TRUE(WaitUntil([&] { return socket == nullptr; }));
}

TEST_F(EventSocketTest, ManySocketsEndedAtEveryStageLeaveNothingBehind)
{
    // round % 4 picks where the socket ends: 0 right after Connect, 1 after the accept, 2 after
    // data both ways, 3 also after a short sleep.
    for (int round = 0; round < 40; ++round) {
        auto socket = MakeSocket(peer.Port());
        const std::size_t accepted = peer.Accepted();
        socket->Connect();
        if (round % 4 >= 1) {
            // At least: a connection that an earlier round abandoned may still be accepted now.
            ASSERT_TRUE(WaitUntil([&] { return peer.Accepted() >= accepted + 1; }));
        }
        if (round % 4 >= 2) {
            peer.Send("abc", accepted);
            socket->SendString("def");
        }
        if (round % 4 == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the worker likely waits in a delivery
        socket.reset();
    }
    // Gives the main loop a moment, so any late event from a destroyed socket is delivered while
    // the test is still running.
    LetThreadsRun();
}

}  // namespace
