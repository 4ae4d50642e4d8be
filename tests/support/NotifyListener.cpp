/*
 * Binds a non-blocking AF_UNIX datagram socket, either to a file inside a fresh private folder or
 * to an abstract name. The result goes into Name() only when bind succeeds. Take drains every
 * waiting datagram without blocking and also appends it to all_, so All and Received see the whole
 * history; both call Take first. The destructor closes the socket and removes the file and its
 * folder.
 */
#include "support/NotifyListener.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace parrox::test {

NotifyListener::NotifyListener(Kind kind)
{
    // Non-blocking, so the recv loop in Take ends when the queue is empty instead of waiting.
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name;
    if (kind == Kind::Path) {
        char folder[] = "/tmp/parrox-notify-XXXXXX";
        // mkdtemp replaces the X's with a unique suffix and creates the folder, so the socket file
        // cannot collide with another test's.
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        name = folder_ + "/notify";
    } else {
        // The leading '@' is the form NOTIFY_SOCKET uses for abstract names. Only the copy in
        // sun_path is turned into a NUL below.
        name = "@parrox-notify-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    if (kind == Kind::Abstract) {
        address.sun_path[0] = '\0';
    }
    // An abstract name's length counts exactly its bytes, since any extra byte would become part
    // of the name. A path's length includes its terminating zero.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (kind == Kind::Path ? 1 : 0));
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        // On failure name_ stays empty, which is what Name() reports.
        name_ = name;
    }
}

NotifyListener::~NotifyListener()
{
    if (socket_ >= 0) {
        ::close(socket_);
    }
    if (!folder_.empty()) {
        ::unlink((folder_ + "/notify").c_str());
        ::rmdir(folder_.c_str());
    }
}

std::vector<std::string> NotifyListener::Take()
{
    std::vector<std::string> taken;
    char datagram[4096];
    // recv fails with EAGAIN once the queue is empty, which ends the loop. A datagram longer than
    // 4096 bytes is cut off.
    for (ssize_t got; socket_ >= 0 && (got = ::recv(socket_, datagram, sizeof datagram, 0)) >= 0;) {
        taken.emplace_back(datagram, static_cast<size_t>(got));
    }
    all_.insert(all_.end(), taken.begin(), taken.end());
    return taken;
}

const std::vector<std::string>& NotifyListener::All()
{
    Take();
    return all_;
}

bool NotifyListener::Received(const std::string& datagram)
{
    // All calls Take, so datagrams still waiting are included before the search.
    const std::vector<std::string>& all = All();
    return std::find(all.begin(), all.end(), datagram) != all.end();
}

}  // namespace parrox::test
