#pragma once

#include "support/ProxyProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parrox::test {

// The real proxies of the tests and benchmarks, each started on its process's port with a
// configuration written into its directory. Each returns ProxyProcess::Start's text: empty, or
// what went wrong.

// dante: SOCKS4 and SOCKS5 without authentication; its log is "danted.log".
std::string StartDante(ProxyProcess& proxy);
// microsocks: SOCKS5 with this user name and password; it logs to its output.
std::string StartMicrosocks(ProxyProcess& proxy, const std::string& user, const std::string& password);
// tinyproxy: CONNECT to the given ports, with Extra lines (BasicAuth, Upstream) added; its log is
// "tinyproxy.log".
std::string StartTinyproxy(ProxyProcess& proxy, const std::vector<uint16_t>& connectPorts, const std::string& extra);
// ncat: CONNECT with this user name and password; it answers "200 OK".
std::string StartNcat(ProxyProcess& proxy, const std::string& user, const std::string& password);

}  // namespace parrox::test
