#pragma once

#include <string>
#include <vector>

namespace parrox::test {

// The service manager's end of the notification protocol: an AF_UNIX datagram socket bound to a
// fresh name (a file in a folder of its own, or an abstract name), whose datagrams the test reads
// without blocking. The socket and its file go with the object.
class NotifyListener {
public:
    enum class Kind { Path, Abstract };

    explicit NotifyListener(Kind kind = Kind::Path);
    ~NotifyListener();
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;

    // The name for NOTIFY_SOCKET: a path, or '@' and the abstract name. Empty when it could not
    // be bound.
    const std::string& Name() const { return name_; }

    // Every datagram received since the last call, in order.
    std::vector<std::string> Take();
    // Every datagram received so far, in order (Take adds to it).
    const std::vector<std::string>& All();
    // Whether a datagram received so far is exactly `datagram`.
    bool Received(const std::string& datagram);

private:
    int socket_ = -1;
    std::string name_;
    std::string folder_;
    std::vector<std::string> all_;
};

}  // namespace parrox::test
