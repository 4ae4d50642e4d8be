#include "icq/ICQNet.h"

TICQNet::TICQNet() = default;

TICQNet::~TICQNet()
{
    ReleaseSockets();
}

void TICQNet::OpenConnection()
{
    ReleaseSockets();
}

void TICQNet::SendFrame(const void*, size_t) {}

void TICQNet::CloseConnection()
{
    ReleaseSockets();
    if (OnNetDisconnect)
        OnNetDisconnect(this);
}

void TICQNet::ReleaseSockets() {}
