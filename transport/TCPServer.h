#pragma once

#include "common/ICQTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// A TCP listener with an accept thread of its own. The thread sleeps in poll() on the listening
// socket and a wake-up descriptor, and hands every accepted handle to the main thread, waiting
// until the accept callback has run there. Stop rings the wake-up descriptor, so the thread ends
// promptly (closing a descriptor does not wake a poll on Linux). All members are used on the main
// thread; the callbacks run there.
class TTCPServer {
public:
    TTCPServer();
    virtual ~TTCPServer();
    TTCPServer(const TTCPServer&) = delete;
    TTCPServer& operator=(const TTCPServer&) = delete;

    // Binds to Port (0: the system chooses) on the listen address and starts accepting, with the
    // longest queue of waiting connections that the system allows. A bind or listen failure is reported through DoError at once; the result says whether it listens.
    bool Listen();
    // Ends the accept thread and closes the listening socket; nothing is delivered afterwards.
    // May be called from inside the server's own callbacks.
    void Stop();
    // The port actually listened on (the system's choice after Listen with Port 0); 0 when not listening.
    uint16_t BoundPort() const;

    uint16_t Port = 0;
    uint16_t ErrorCode = 0;
    std::string ErrorText;
    TICQLangType ErrorLanguage = LANG_EN;
    std::function<void(TTCPServer* Sender, TErrorType ErrorType, std::string ErrorMsg)> OnError;
    // The callback owns Handle; without one the connection is closed.
    std::function<void(TTCPServer* Sender, int Handle)> OnAcceptHandle;

    struct Acceptor;

protected:
    // Stops the server, then raises OnError with ERR_SOCKET and ErrorText.
    virtual void DoError();

private:
    bool Fail(int Code, int TextNumber);
    void Accepted(int Handle);

    std::shared_ptr<Acceptor> acceptor;
    std::thread thread;
};

// The server class that the listening socket wrapper uses.
class TServerSocket : public TTCPServer {};
