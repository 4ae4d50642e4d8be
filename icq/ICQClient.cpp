#include "icq/ICQClient.h"

#include "icq/ICQNet.h"
#include "icq/MyTimer.h"

#include <random>

namespace {

// The direct-connection listening range, held once for every client.
uint16_t SharedPortRangeFirst = 3000;
uint16_t SharedPortRangeLast = 50000;

}  // namespace

TICQClient::TICQClient()
    : Net(std::make_unique<TICQNet>()), Timer(std::make_unique<TMyTimer>())
{
    SharedPortRangeFirst = 3000;
    SharedPortRangeLast = 50000;
    Net->OnNetError = [this](TICQNet*, TErrorType Type, std::string Text) { RelayError(Type, Text); };
    Net->OnFrame = [this](const TFlapHeader& Header, const uint8_t* Data) { HandleFrame(Header, Data); };
    Net->OnNetDisconnect = [this](TICQNet*) { HandleNetDisconnect(); };
    Net->OnNetConnectError = [this](TICQNet*) { HandleConnectFailed(); };
    Net->OnFrameDump = [this](TICQNet*, const void* Buffer, uint32_t Length, bool Incoming) {
        HandleFrameDump(Buffer, Length, Incoming);
    };
    Timer->SetOnTimer([this](TMyTimer*) { HandleTimeout(); });
    Timer->SetEnabled(false);
    std::random_device Seed;
    FlapSeq = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 43689)(Seed));
}

TICQClient::~TICQClient()
{
    Net->OnNetConnectError = nullptr;
    Net->OnNetDisconnect = nullptr;
    Net->OnNetError = nullptr;
    Net.reset();
    Timer->SetOnTimer(nullptr);
}

uint16_t TICQClient::PortRangeFirst()
{
    return SharedPortRangeFirst;
}

void TICQClient::SetPortRangeFirst(uint16_t Port)
{
    SharedPortRangeFirst = Port;
}

uint16_t TICQClient::PortRangeLast()
{
    return SharedPortRangeLast;
}

void TICQClient::SetPortRangeLast(uint16_t Port)
{
    SharedPortRangeLast = Port;
}

void TICQClient::SetErrorLanguage(TICQLangType Language)
{
    FErrorLanguage = Language;
    Net->ErrorLanguage = Language;
}

void TICQClient::SignOn(uint32_t NewStatus, bool Birthday)
{
    MetaSeq = 2;
    Cookie.clear();
    FirstConnection = true;
    Status = Birthday ? (NewStatus | 0x00080000) : NewStatus;
    LoggedIn = false;
    Registering = false;
    CopySettings();
    Timer->SetInterval(uint32_t{ConnectionTimeout} * 1000);
    Timer->SetEnabled(ConnectionTimeout != 0);
    Net->OpenConnection();
}

void TICQClient::SendText(uint32_t, const std::string&) {}

void TICQClient::CopySettings()
{
    Net->Host = ICQServer;
    Net->GatewayHost = ICQServerViaHTTP;
    Net->Port = ICQPort;
    Net->ProxyType = ProxyType;
    Net->ProxyHost = ProxyHost;
    Net->ProxyPort = ProxyPort;
    Net->ProxyUserID = ProxyUserID;
    Net->ProxyAuth = ProxyAuth;
    Net->ProxyPass = ProxyPass;
    Net->ProxyResolve = ProxyResolve;
    Net->ErrorLanguage = FErrorLanguage;
}

void TICQClient::HandleFrame(const TFlapHeader&, const uint8_t*) {}

void TICQClient::RelayError(TErrorType ErrorType, const std::string& ErrorMsg)
{
    LastError = ErrorMsg;
    if (OnError)
        OnError(this, ErrorType, ErrorMsg);
}

void TICQClient::HandleConnectFailed() {}

void TICQClient::HandleNetDisconnect() {}

void TICQClient::HandleTimeout() {}

void TICQClient::HandleFrameDump(const void* Buffer, uint32_t BufLen, bool Incoming)
{
    if (OnPktParse)
        OnPktParse(this, Buffer, BufLen, Incoming);
}
