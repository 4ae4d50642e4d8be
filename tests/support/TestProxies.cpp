#include "support/TestProxies.h"

namespace parrox::test {

std::string StartDante(ProxyProcess& proxy)
{
    proxy.WriteFile("danted.conf",
                    "logoutput: " + proxy.PathOf("danted.log") + "\n"
                    "internal: 127.0.0.1 port = " + std::to_string(proxy.Port()) + "\n"
                    "external: 127.0.0.1\n"
                    "socksmethod: none\n"
                    "clientmethod: none\n"
                    "user.privileged: root\n"
                    "user.unprivileged: root\n"
                    "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n"
                    "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n");
    return proxy.Start({"danted", "-f", proxy.PathOf("danted.conf"), "-p", proxy.PathOf("danted.pid"), "-N", "1"});
}

std::string StartMicrosocks(ProxyProcess& proxy, const std::string& user, const std::string& password)
{
    return proxy.Start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(proxy.Port()), "-u", user, "-P", password});
}

std::string StartTinyproxy(ProxyProcess& proxy, const std::vector<uint16_t>& connectPorts, const std::string& extra)
{
    // Each port in connectPorts becomes one ConnectPort line. Extra is appended last, so it can
    // add further directives.
    std::string config = "Port " + std::to_string(proxy.Port()) + "\n"
                         "Listen 127.0.0.1\n"
                         "Timeout 600\n"
                         "LogFile \"" + proxy.PathOf("tinyproxy.log") + "\"\n"
                         "LogLevel Connect\n"
                         "PidFile \"" + proxy.PathOf("tinyproxy.pid") + "\"\n"
                         "MaxClients 50\n";
    for (uint16_t port : connectPorts)
        config += "ConnectPort " + std::to_string(port) + "\n";
    proxy.WriteFile("tinyproxy.conf", config + extra);
    // With -d tinyproxy stays in the foreground, so the pid that Start waits on and stops is the
    // proxy itself.
    return proxy.Start({"tinyproxy", "-d", "-c", proxy.PathOf("tinyproxy.conf")});
}

// In proxy mode ncat listens on the wildcard address whatever address it is given, so it serves
// loopback clients only.
std::string StartNcat(ProxyProcess& proxy, const std::string& user, const std::string& password)
{
    // -k keeps ncat listening after each client leaves, and --allow limits the wildcard listener
    // to loopback clients.
    return proxy.Start({"ncat", "-4", "-k", "--allow", "127.0.0.1", "--proxy-type", "http", "--proxy-auth",
                        user + ":" + password, "-l", "127.0.0.1", std::to_string(proxy.Port())});
}

}  // namespace parrox::test
