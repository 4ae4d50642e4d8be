#include "transport/ListenPorts.h"
#include "transport/MySocket.h"
#include "transport/SrvSocket.h"
#include "transport/TCPServer.h"

#include "common/ICQLang.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using parrox::test::WaitUntil;

// A plain blocking client socket of the test, connected to a loopback port.
class Client {
public:
    explicit Client(uint16_t port) : handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(handle); }

    void Send(const std::string& bytes) { ASSERT_EQ(::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Whether the other side has closed the connection; reads and drops what arrives meanwhile.
    bool Closed()
    {
        char bytes[256];
        const ssize_t got = ::recv(handle, bytes, sizeof bytes, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN);
    }

    int handle;
    bool connected = false;
};

// A socket that holds a loopback port for the length of a test.
struct HeldPort {
    HeldPort() : handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(handle); }

    int handle;
    uint16_t port = 0;
};

class ListeningServerTest : public ::testing::Test {
protected:
    ListeningServerTest() { SetPortRange(3000, 50000); }
    ~ListeningServerTest() override { SetPortRange(3000, 50000); }

    // Listens on a port of the system's choice and records every accepted socket and its events.
    void ListenAnywhere()
    {
        server.OnAccept = [this](TSrvSocket* sender, std::unique_ptr<TMySocket> socket) {
            EXPECT_EQ(sender, &server);
            socket->OnConnect = [this](TMySocket*) { events.push_back("connect"); };
            socket->OnReceive = [this](TMySocket* s, int handle, const uint8_t* bytes, uint32_t count) {
                EXPECT_EQ(handle, s->Handle);
                events.push_back("receive " + std::string(reinterpret_cast<const char*>(bytes), count));
            };
            socket->OnDisconnect = [this](TMySocket*) { events.push_back("disconnect"); };
            accepted.push_back(std::move(socket));
        };
        server.OnError = [this](TTCPServer*, TErrorType, std::string text) { errors.push_back(text); };
        server.Listen(0);
        ASSERT_TRUE(server.Listening);
    }

    TSrvSocket server;
    std::vector<std::unique_ptr<TMySocket>> accepted;
    std::vector<std::string> events;
    std::vector<std::string> errors;
};

TEST_F(ListeningServerTest, FindFreePortSkipsATakenPortAndFailsOnAnEmptyOrFullRange)
{
    HeldPort taken;
    SetPortRange(taken.port, taken.port);
    EXPECT_EQ(FindFreePort(), 0);
    SetPortRange(taken.port, taken.port - 1);
    EXPECT_EQ(FindFreePort(), 0);
    SetPortRange(taken.port, 65535);
    const uint16_t found = FindFreePort();
    EXPECT_GT(found, taken.port);
}

TEST_F(ListeningServerTest, LocalAddressIsTheLastAddressOfTheHostName)
{
    char name[1024] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) {
        EXPECT_EQ(LocalAddress(), 0xFFFFFFFFu);
        return;
    }
    uint32_t last = 0;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
        last = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    EXPECT_EQ(LocalAddress(), last);
}

TEST_F(ListeningServerTest, ListenOnATakenPortReportsBindFailure)
{
    HeldPort taken;
    ::listen(taken.handle, 1);
    server.OnError = [this](TTCPServer*, TErrorType type, std::string text) {
        EXPECT_EQ(type, ERR_SOCKET);
        errors.push_back(text);
    };
    server.Listen(taken.port);
    EXPECT_FALSE(server.Listening);
    EXPECT_EQ(errors, std::vector<std::string>{ErrorText(LANG_EN, 22)});
}

TEST_F(ListeningServerTest, ListenOnPortZeroKeepsPortZeroAndListensSomewhere)
{
    ListenAnywhere();
    EXPECT_EQ(server.Port, 0);
    EXPECT_NE(server.BoundPort(), 0);
}

TEST_F(ListeningServerTest, AcceptedSocketConnectsBeforeItReceives)
{
    ListenAnywhere();
    Client client(server.BoundPort());
    ASSERT_TRUE(client.connected);
    client.Send("hello");
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "receive hello"}));
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_TRUE(accepted[0]->Connected());
}

TEST_F(ListeningServerTest, AcceptedSocketSendsAndReportsThePeersClose)
{
    ListenAnywhere();
    auto client = std::make_unique<Client>(server.BoundPort());
    ASSERT_TRUE(WaitUntil([&] { return accepted.size() == 1 && !events.empty(); }));
    accepted[0]->Send("ab", 2);
    // The main thread keeps running its loop while it waits: the socket's events need it.
    std::string reply;
    ASSERT_TRUE(WaitUntil([&] {
        char bytes[2];
        const ssize_t got = ::recv(client->handle, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got > 0)
            reply.append(bytes, got);
        return reply.size() >= 2;
    }));
    EXPECT_EQ(reply, "ab");
    client.reset();
    EXPECT_TRUE(WaitUntil([&] { return !events.empty() && events.back() == "disconnect"; }));
}

TEST_F(ListeningServerTest, WithoutAcceptHandlerTheConnectionIsClosed)
{
    server.Listen(0);
    Client client(server.BoundPort());
    EXPECT_TRUE(WaitUntil([&] { return client.Closed(); }));
}

TEST_F(ListeningServerTest, StopEndsTheAcceptThreadAndReportsNothing)
{
    ListenAnywhere();
    const uint16_t port = server.BoundPort();
    server.Stop();
    EXPECT_FALSE(server.Listening);
    Client late(port);
    EXPECT_FALSE(late.connected);
    WaitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(accepted.empty());
}

TEST_F(ListeningServerTest, ListenAgainAfterStopAcceptsAgain)
{
    ListenAnywhere();
    server.Stop();
    server.Listen(0);
    ASSERT_TRUE(server.Listening);
    Client client(server.BoundPort());
    EXPECT_TRUE(WaitUntil([&] { return accepted.size() == 1; }));
}

TEST_F(ListeningServerTest, AcceptHandlerMayStopOrDestroyTheServer)
{
    for (const bool destroy : {false, true}) {
        auto own = std::make_unique<TSrvSocket>();
        int calls = 0;
        own->OnAccept = [&](TSrvSocket* sender, std::unique_ptr<TMySocket>) {
            ++calls;
            if (destroy)
                own.reset();
            else
                sender->Stop();
        };
        own->Listen(0);
        Client first(own->BoundPort());
        Client second(own->BoundPort());
        ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
        WaitUntil([] { return false; }, 50ms);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(own == nullptr, destroy);
    }
}

TEST_F(ListeningServerTest, DestroyingWhileConnectionsArriveReturns)
{
    for (int round = 0; round < 20; ++round) {
        TSrvSocket busy;
        busy.OnAccept = [](TSrvSocket*, std::unique_ptr<TMySocket>) {};
        busy.Listen(0);
        Client a(busy.BoundPort());
        Client b(busy.BoundPort());
    }
    SUCCEED();
}

}  // namespace

namespace {

// The longest accept queue of this system, as a listener can have it.
int SystemBacklog()
{
    int most = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    return most > 0 ? most : SOMAXCONN;
}

// While the main thread is busy the accept thread waits for it with one connection in hand, so
// every other connect of a burst must wait in the listen queue; those that do not fit are
// dropped and retried by the connecting side only after a second.
TEST_F(ListeningServerTest, BurstOfConnectsWaitsInTheQueueWhileTheMainThreadIsBusy)
{
    ListenAnywhere();
    const int burst = std::min(200, SystemBacklog());
    std::vector<int> handles;
    for (int i = 0; i < burst; ++i) {
        const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server.BoundPort());
        ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        handles.push_back(handle);
    }
    std::vector<pollfd> watched;
    for (int handle : handles)
        watched.push_back({handle, POLLOUT, 0});
    ::poll(watched.data(), watched.size(), 500);
    int connected = 0;
    for (const pollfd& entry : watched) {
        int error = -1;
        socklen_t length = sizeof error;
        ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        connected += (entry.revents & POLLOUT) != 0 && error == 0 ? 1 : 0;
    }
    EXPECT_EQ(connected, burst);
    EXPECT_TRUE(WaitUntil([&] { return accepted.size() == std::size_t(burst); }, 10s));
    for (int handle : handles)
        ::close(handle);
}

}  // namespace
