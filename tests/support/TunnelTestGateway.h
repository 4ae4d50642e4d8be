#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parrox::test {

// An HTTP tunnelling gateway on 127.0.0.1 with a free port, for the client's tunnel mode. It
// answers absolute-URL requests as an HTTP proxy that forwards everything to it would deliver
// them: hello opens a session (record 2), a data request's login record (3) connects the session
// to the named server and its data records (5) are written there, and a monitor request is held
// until the server has sent something (answered as data records) or has closed (record 7). Every
// response is a whole HTTP/1.0 response on a connection that is then closed. One thread.
class TunnelTestGateway {
public:
    TunnelTestGateway();
    ~TunnelTestGateway();
    TunnelTestGateway(const TunnelTestGateway&) = delete;
    TunnelTestGateway& operator=(const TunnelTestGateway&) = delete;

    uint16_t Port() const { return port; }
    // The request line of every request received, in order.
    std::vector<std::string> RequestLines() const;
    int Count(const std::string& Path) const;  // requests whose path starts with Path
    // From now on data requests are read but never answered, as by a gateway that stopped taking data.
    void StallDataRequests() { stallData = true; }

private:
    struct Client {
        int handle = -1;
        std::string in;
        std::string session;  // a held monitor request's session
        bool holding = false;
        bool stalled = false;  // a data request left unanswered
    };
    struct Session {
        int server = -1;
        std::string pending;
        bool ended = false;
    };

    void Run();
    // Reads what the client sent; handles the request once it is whole. False: the client is done.
    bool Read(Client& client);
    void Handle(Client& client, const std::string& header, const std::string& body);
    void TakeData(Session& session, const std::string& body);
    void ReadServer(Session& session);
    void AnswerHeldMonitors();
    void Respond(Client& client, const std::string& body);

    int listener = -1;
    int bell = -1;
    uint16_t port = 0;
    int sessionsMade = 0;
    std::atomic<bool> stallData{false};
    std::vector<std::unique_ptr<Client>> clients;
    std::map<std::string, Session> sessions;
    mutable std::mutex mutex;
    std::vector<std::string> requestLines;
    std::thread thread;
};

}  // namespace parrox::test
