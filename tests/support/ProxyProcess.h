#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace parrox::test {

// A real proxy server (dante, microsocks, tinyproxy, ncat) run by a test on 127.0.0.1 with a free
// port and files of its own in a fresh directory; stopped, with everything it started, when the
// object goes. A proxy that is not installed or does not start fails the test with a message
// that says so: nothing is skipped.
class ProxyProcess {
public:
    // Picks the free port and makes the directory.
    ProxyProcess();
    // Stops the proxy and removes the directory.
    ~ProxyProcess();
    ProxyProcess(const ProxyProcess&) = delete;
    ProxyProcess& operator=(const ProxyProcess&) = delete;

    uint16_t Port() const { return port; }
    const std::string& Dir() const { return dir; }
    // Dir() + "/" + Name.
    std::string PathOf(const std::string& Name) const;
    void WriteFile(const std::string& Name, const std::string& Text) const;
    // The whole file Name of the directory, empty when it does not exist.
    std::string ReadFile(const std::string& Name) const;
    // Standard output and error of the proxy, together.
    std::string Output() const { return ReadFile("output.log"); }

    // Runs Arguments (the program found on PATH or in the sbin folders) and waits until the port
    // takes connections. Returns an empty text, or what went wrong.
    std::string Start(const std::vector<std::string>& Arguments);
    // Ends the proxy and whatever it started, and waits for it.
    void Stop();

private:
    uint16_t port = 0;
    std::string dir;
    pid_t pid = -1;
};

// The full path of an installed program, or empty.
std::string FindProgram(const std::string& Name);

}  // namespace parrox::test
