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

    // ---- A broken or hostile gateway ----
    // Every hello from now on is answered with this body instead of a session start.
    void AnswerHelloWith(const std::string& Body);
    // Every monitor request from now on is answered at once with this body instead of being held.
    void AnswerMonitorsAtOnceWith(const std::string& Body);
    // A session-start record as this gateway writes it: session Number, the gateway Host and Port.
    static std::string SessionStartRecord(int Number, const std::string& Host, uint16_t Port);
    // A record of Type with the 8 bytes after the type and then Payload.
    static std::string RecordOf(uint16_t Type, const std::string& Payload);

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
    bool helloScripted = false;
    std::string helloBody;
    bool monitorsAnsweredAtOnce = false;
    std::string monitorBody;
    std::vector<std::unique_ptr<Client>> clients;
    std::map<std::string, Session> sessions;
    mutable std::mutex mutex;
    std::vector<std::string> requestLines;
    std::thread thread;
};

}  // namespace parrox::test
