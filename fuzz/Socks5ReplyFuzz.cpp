// What a SOCKS5 proxy answers: the method selection, the authentication status and the connect
// reply, read byte by byte as the handshake reads them; after each end the reader starts over, so
// one input can hold several handshakes.
#include "transport/Socks5ReplyReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSocks5ReplyReader reader;
    for (size_t i = 0; i < size; ++i) {
        const TSocks5ReplyReader::Step step = reader.Feed(data[i]);
        if (step == TSocks5ReplyReader::Step::Refused || step == TSocks5ReplyReader::Step::Connected)
            reader.Restart();
    }
    return 0;
}
