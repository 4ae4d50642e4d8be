#include "support/ProxyProcess.h"

#include "support/LoopbackPeer.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parrox::test {

namespace {

bool Listening(uint16_t port)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(handle);
    return connected;
}

}  // namespace

std::string FindProgram(const std::string& Name)
{
    std::string folders = "/usr/sbin:/sbin";
    if (const char* path = std::getenv("PATH"))
        folders = std::string(path) + ":" + folders;
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        const std::string candidate = folder + "/" + Name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A port nothing listens on now is the proxy's port.
ProxyProcess::ProxyProcess() : port(RefusingPort())
{
    char pattern[] = "/tmp/parrox-proxy-XXXXXX";
    if (::mkdtemp(pattern))
        dir = pattern;
}

ProxyProcess::~ProxyProcess()
{
    Stop();
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}

// The proxy runs in a process group of its own, which holds whatever it forked.
void ProxyProcess::Stop()
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    // A proxy may wait for its open connections (a tunnel's pending monitor request, held by a
    // gateway that goes after it) before it ends: give it a second, then end the whole group.
    int status = 0;
    for (int turn = 0; turn < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
}

std::string ProxyProcess::PathOf(const std::string& Name) const
{
    return dir + "/" + Name;
}

void ProxyProcess::WriteFile(const std::string& Name, const std::string& Text) const
{
    std::ofstream(PathOf(Name), std::ios::binary) << Text;
}

std::string ProxyProcess::ReadFile(const std::string& Name) const
{
    std::ifstream file(PathOf(Name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ProxyProcess::Start(const std::vector<std::string>& Arguments)
{
    const std::string program = FindProgram(Arguments.at(0));
    if (program.empty())
        return Arguments[0] + " is not installed (scripts/parrox.sh test installs it)";
    if (dir.empty())
        return "no directory for " + Arguments[0];
    const std::string output = PathOf("output.log");
    // Everything the child needs is made before the fork: other threads may hold the allocator's
    // lock at that moment.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < Arguments.size(); ++i)
        argv.push_back(const_cast<char*>(Arguments[i].c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return "could not start " + Arguments[0];
    ::setpgid(pid, pid);
    const bool up = WaitUntil([&] {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return Listening(port);
    }, std::chrono::seconds(20));
    if (pid < 0 || !up)
        return Arguments[0] + " did not start listening on port " + std::to_string(port) + ": " + Output();
    return {};
}

}  // namespace parrox::test
