// What an HTTP proxy or the tunnel's gateway answers: the status line, the end of the header, its
// content length, and the records of a response body, with the session-start record (and the
// check of its host) read wherever one appears.
#include "transport/HTTPSocket.h"
#include "transport/HttpProxyText.h"
#include "transport/TunnelProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StatusIsSuccess(StatusText(data, size));
    HeaderEnded(data, size);
    HeaderContentLength(data, size, THTTPSocket::ResponseCapacity);
    size_t pos = 0;
    TunnelRecord record;
    while (NextTunnelRecord(data, size, pos, record)) {
        TunnelSession session;
        if (record.Type == TunnelSessionStart) {
            ReadTunnelSession(record, session);
        }
    }
    return 0;
}
