#pragma once

#include "common/Event.h"
#include "common/ICQTypes.h"
#include "icq/DirectoryRecords.h"
#include "icq/ServerRecords.h"
#include "icq/ServicePackets.h"

#include <QDateTime>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TDirectControl;
class TDirectoryServices;
class TICQNet;
class TMyTimer;
class TRateLimiter;
struct TFlapHeader;
struct TPacketBuffer;

// Records of the file-transfer events that the engine declares but never raises.
struct TFTStartRec {
    uint32_t UIN = 0;
    std::string FileName;
    uint32_t FileSize = 0;
};

struct TSendFileRec {
    uint32_t UIN = 0;
    std::string FileName;
    uint32_t FileSize = 0;
};

// One ICQ identity with one session at a time. Configured through its public properties, driven by
// SignOn and SendText, and reporting through its events. Every text is Windows-1251 bytes; UINs in
// events are decimal text. Everything runs on the Qt main thread; nothing throws out of the engine.
class TICQClient {
public:
    TICQClient();
    ~TICQClient();
    TICQClient(const TICQClient&) = delete;
    TICQClient& operator=(const TICQClient&) = delete;

    // Starts a login from the login server; a running session is dropped first.
    void SignOn(uint32_t Status, bool Birthday);
    // Sends a plain text message while logged in; does nothing otherwise.
    void SendText(uint32_t UIN, const std::string& Msg);
    // Asks the server, while logged in, for the messages it stored while this UIN was offline. They
    // come as OnOfflineMsgRecv and OnOfflineURLRecv; at their end the client asks the server to
    // delete them, so each comes once.
    void RequestStoredMessages();

    // ---- The directory services (TDirectoryServices does the work): each sends its request while
    // logged in and does nothing otherwise; the answers come as the events below ----
    void RequestInfo(uint32_t UIN);
    void RequestInfoShort(uint32_t UIN);
    void SearchByUIN(uint32_t UIN);
    void SearchByEmail(const std::string& Email);
    void SearchByName(const std::string& Nick, const std::string& First, const std::string& Last);
    void RequestContactList();
    void SendAuthRequest(uint32_t UIN, const std::string& Reason);
    void SendAuthResponse(uint32_t UIN, bool Grant, const std::string& Reason);
    void SendSMS(const std::string& Destination, const std::string& Text);
    void SetGeneralInfo(const TGeneralInfo& Info);
    void SetMoreInfo(const TMoreInfo& Info);
    void SetAboutInfo(const std::string& About);
    void ChangePassword(const std::string& NewPassword);
    void SetAuthorizationRequired(bool Required);
    void Unregister(const std::string& Password);
    // Connects to the login server to register a new number with this password instead of signing
    // on; OnNewUINRegistered or OnNewUINRefused ends it and the connection.
    void RegisterNewUIN(const std::string& Password);

    // ---- Published properties (plain fields unless they need a setter) ----
    bool DisableDirectConnections = false;
    TProxyType ProxyType = P_NONE;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    std::string ProxyUserID;
    bool ProxyResolve = false;
    bool ProxyAuth = false;
    std::string ProxyPass;
    uint32_t UIN = 0;
    std::string Password;
    std::string ICQServer = "login.icq.com";
    std::string ICQServerViaHTTP = "http.proxy.icq.com";
    uint16_t ICQPort = 5190;
    bool ConvertToPlaintext = false;
    TStringList ContactList;  // UINs as decimal text, one per line; assigning copies
    TStringList VisibleList;
    TStringList InvisibleList;
    std::string AutoAwayMessage;
    uint8_t ConnectionTimeout = 0;  // seconds allowed for the login phase; 0 = no limit
    // Seconds allowed from SignOn to OnLogin, the service connection and its set-up included;
    // ends the attempt as the login time-out does. 0 = no limit.
    uint16_t SignOnLimit = 0;
    // While logged in, a keep-alive frame goes out whenever nothing was sent for this many seconds,
    // so that the server and every NAT on the way keep the session, and a dead path shows up as a
    // send that nobody acknowledges. 0 = none. Not over the HTTP tunnel, whose requests poll anyway.
    uint16_t KeepAliveSeconds = 0;
    // Seconds that the server may leave sent bytes unacknowledged, or the system's keep-alive
    // probes of an idle connection unanswered, before the session ends as lost (the connection's
    // own limits; not over the HTTP tunnel). 0 = the system's limits, which are many minutes.
    uint16_t DeadPeerSeconds = 60;

    // Setting the language also sets the connection object's language.
    TICQLangType ErrorLanguage() const { return FErrorLanguage; }
    void SetErrorLanguage(TICQLangType Language);

    // The listening-port range of direct connections, held once for every client.
    static uint16_t PortRangeFirst();
    static void SetPortRangeFirst(uint16_t Port);
    static uint16_t PortRangeLast();
    static void SetPortRangeLast(uint16_t Port);

    // ---- Read-only state ----
    bool IsLoggedIn() const { return LoggedIn; }
    const std::string& GetLastError() const { return LastError; }
    // SNACs that waited for their rate class and were dropped (each also a warning in the
    // parrox.icq log): replaced by a newer one to the same contact, waited too long, too many
    // waiting, or the session ended.
    uint64_t RateLimitDrops() const;

    // ---- Events: the first parameter is the sending client. Each has one handler that its owner
    // assigns, and listeners that others add with Listen; an event with neither is skipped ----
    Event<void(TICQClient*)> OnLogin;
    Event<void(TICQClient*)> OnLogOff;
    Event<void(TICQClient*, int Reason, std::string Description)> OnServerDisconnect;
    Event<void(TICQClient*, std::string Msg, std::string UIN)> OnMessageRecv;
    Event<void(TICQClient*, std::string PSender, std::string PEmail, std::string PSenderIP,
                       std::string Msg)>
        OnWPagerRecv;
    Event<void(TICQClient*, std::string Description, std::string URL, std::string UIN)> OnURLRecv;
    Event<void(TICQClient*, QDateTime DateTime, std::string Msg, std::string UIN)> OnOfflineMsgRecv;
    Event<void(TICQClient*, QDateTime DateTime, std::string Description, std::string URL,
                       std::string UIN)>
        OnOfflineURLRecv;
    Event<void(TICQClient*, const void* Buffer, uint32_t BufLen, bool Incoming)> OnPktParse;
    Event<void(TICQClient*, const void* Buffer, uint32_t BufLen, bool Incoming, uint32_t UIN)>
        OnPktDirectParse;
    Event<void(TICQClient*, TSessionEnd Reason)> OnConnectionFailed;
    Event<void(TICQClient*, std::string UIN, uint32_t Status)> OnStatusChange;
    Event<void(TICQClient*, std::string UIN)> OnUserOffline;
    Event<void(TICQClient*, std::string UIN)> OnAddedYou;
    Event<void(TICQClient*, std::string UIN, std::string NickName, std::string FirstName,
                       std::string LastName, std::string Email, std::string City, std::string State,
                       std::string Phone, std::string Fax, std::string Street, std::string Cellular,
                       std::string Zip, std::string Country, uint8_t TimeZone, bool PublishEmail)>
        OnUserGeneralInfo;
    Event<void(TICQClient*, std::string UIN, std::string WCity, std::string WState, std::string WPhone,
                       std::string WFax, std::string WAddress, std::string WZip, std::string WCountry,
                       std::string WCompany, std::string WDepartment, std::string WPosition,
                       std::string WOccupation, std::string WHomePage)>
        OnUserWorkInfo;
    Event<void(TICQClient*, std::string UIN, uint16_t Age, uint8_t Gender, std::string HomePage,
                       uint16_t BirthYear, uint16_t BirthMonth, uint16_t BirthDay, std::string Lang1,
                       std::string Lang2, std::string Lang3)>
        OnUserInfoMore;
    Event<void(TICQClient*, std::string UIN, std::string About)> OnUserInfoAbout;
    Event<void(TICQClient*, std::string UIN, TStringList Interests)> OnUserInfoInterests;
    Event<void(TICQClient*, std::string UIN, TStringList Emails)> OnUserInfoMoreEmails;
    Event<void(TICQClient*, std::string UIN, TStringList Pasts, TStringList Affiliations)>
        OnUserInfoBackground;
    Event<void(TICQClient*, std::string UIN, std::string Nick, std::string FirstName,
                       std::string LastName, std::string Email, uint16_t Status, uint8_t Gender, uint8_t Age,
                       bool SearchComplete, bool Authorize)>
        OnUserFound;
    Event<void(TICQClient*)> OnUserNotFound;
    Event<void(TICQClient*, std::vector<TSrvContactRec> SrvContactList)> OnServerListRecv;
    Event<void(TICQClient*, std::string UIN, uint16_t ID, uint8_t AcceptType, std::string AcceptMsg)>
        OnAdvancedMsgAck;
    Event<void(TICQClient*, std::string UIN, uint16_t ID)> OnMsgAck;
    Event<void(TICQClient*, std::string UIN)> OnNewUINRegistered;
    Event<void(TICQClient*)> OnNewUINRefused;
    Event<void(TICQClient*, std::string UIN, uint16_t ID, uint8_t RespStatus, std::string Msg)>
        OnAutoMsgResponse;
    Event<void(TICQClient*)> OnUnregisterOk;
    Event<void(TICQClient*)> OnUnregisterBadPassword;
    Event<void(TICQClient*, std::string UIN, TStringList ContactList)> OnContactListRecv;
    Event<void(TICQClient*, std::string UIN, std::string Reason)> OnContactListRequest;
    Event<void(TICQClient*, uint16_t ID)> OnDirectPacketAck;
    Event<void(TICQClient*)> OnSMSRefused;
    Event<void(TICQClient*, std::string Source, std::string Network, std::string MsgId, bool Deliverable)>
        OnSMSAck;
    Event<void(TICQClient*, std::string UIN, uint16_t Port, std::string InternalIP, std::string ExternalIP,
                       QDateTime OnlineTime, uint16_t IdleTime, uint32_t ICQVersion, uint32_t MirandaVersion,
                       uint8_t ProtoVer, std::string UserCaps)>
        OnOnlineInfo;
    // ErrorNumber is the text's number in the error table (0 for a peer connection's own texts): what
    // program logic compares, the text being for people.
    Event<void(TICQClient*, TErrorType ErrorType, std::string ErrorMsg, int ErrorNumber)> OnError;
    Event<void(TICQClient*, std::string Source, std::string SmsSender, std::string Time, std::string Text)>
        OnSMSReply;
    Event<void(TICQClient*, TInfoType InfoType, bool ChangedOk)> OnInfoChanged;
    Event<void(TICQClient*)> OnAuthorizationChangedOk;
    Event<void(TICQClient*, std::string UIN, bool Granted, std::string Reason)> OnAuthResponse;
    Event<void(TICQClient*, std::string UIN, std::string Reason)> OnAuthRequest;
    Event<void(TICQClient*, uint16_t ErrorCode)> OnSSLChangeResponse;
    Event<void(TICQClient*, TFTRequestRec RequestRec)> OnFTRequest;
    Event<void(TICQClient*, uint32_t UIN, uint32_t FileCount, uint32_t TotalBytes, uint32_t Speed,
                       std::string NickName)>
        OnFTInit;
    Event<void(TICQClient*, TFTStartRec StartRec, std::string FileName, uint32_t FileSize, uint32_t Speed)>
        OnFTStart;
    Event<void(TICQClient*, uint32_t UIN, const void* Data, uint32_t DataLen, bool LastPacket)> OnFTFileData;
    Event<void(TICQClient*, uint32_t UIN, TSendFileRec SendFileRec)> OnSendFileStart;
    Event<void(TICQClient*, uint32_t UIN, void* Data, uint32_t& DataLen, bool& IsLastPacket)>
        OnSendFileData;
    Event<void(TICQClient*, uint32_t UIN, TSendFileRec SendFileRec, bool Aborted)> OnSendFileFinish;
    Event<void(TICQClient*, std::string UIN, std::string NickName, std::string FirstName,
                       std::string LastName, std::string Email, bool UserFound, bool AuthRequired)>
        OnUserInfoShort;
    Event<void(TICQClient*, uint16_t ErrorCode)> OnICBMError;

private:
    friend class TDirectPacketHandler;
    friend class TDirectoryServices;

    void CopySettings();
    // Once the server has announced its rate classes, a SNAC goes through the rate keeper;
    // `Contact` is the UIN it is addressed to, 0 for none.
    void SendPacket(const TPacketBuffer& Packet, uint32_t Contact = 0);
    void StartRateLimits(const uint8_t* Data, uint16_t Length);
    void ChangeRateLimits(const uint8_t* Data, uint16_t Length);
    void ReportError(TErrorType ErrorType, int TextNumber);
    void HandleFrame(const TFlapHeader& Header, const uint8_t* Data);
    void HandleHello(uint16_t Length);
    void HandleLoginReply(const uint8_t* Data, uint16_t Length);
    static int LoginRefusalText(const std::string& CodeBytes);
    static TSessionEnd LoginRefusalEnd(const std::string& CodeBytes);
    void FailLogin(int TextNumber, TSessionEnd Reason);
    void FailMalformedLogin();
    void Redirect(const std::string& Address);
    void HandleSnac(const uint8_t* Data, uint16_t Length);
    void ActOn(TServerSnac& Snac);
    void ActOn(TServerRecord& Record);
    void SendPeerAck(const TPeerAckRequest& Ack);
    void DeleteStoredMessages();
    // Raises an event with the client as sender, when a handler is assigned.
    template <typename Event, typename... Args>
    void Raise(const Event& Handler, Args&&... Arguments)
    {
        if (Handler)
            Handler(this, std::forward<Args>(Arguments)...);
    }
    void RequestSessionParameters();
    void FinishSetup();
    void HandleServerDisconnect(const uint8_t* Data, uint16_t Length);
    void RelayError(TErrorType ErrorType, const std::string& ErrorMsg, int ErrorNumber);
    void HandleConnectFailed(TSessionEnd Reason);
    void HandleNetDisconnect();
    void HandleTimeout();
    void StopSignOnTimers();
    void RestartKeepAlive();
    void SendKeepAlive();
    void HandleFrameDump(const void* Buffer, uint32_t BufLen, bool Incoming);
    void RenewDirectControl();
    // A contact's direct-connection data from its online notice.
    void AddDirectPeer(uint32_t Contact, uint8_t Kind, uint32_t PeerCookie, uint32_t ExternalIP, uint32_t InternalIP,
                       uint16_t PeerPort);
    void HandleDirectPacket(uint32_t PeerUIN, uint32_t Length, const uint8_t* Packet);
    void HandleDirectFrameDump(const void* Buffer, uint32_t BufLen, bool Incoming, uint32_t PeerUIN);

    std::unique_ptr<TICQNet> Net;
    std::unique_ptr<TDirectoryServices> Directory;  // sends over this session and raises its events
    std::unique_ptr<TRateLimiter> Rates;  // service SNACs, between the rate information and the session's end
    std::unique_ptr<TDirectControl> DirectControl;  // from SignOn on, unless DisableDirectConnections
    bool FirstConnection = false;
    uint16_t FlapSeq = 0;
    // The counter of the session's information requests: the stored messages' delete request and
    // every request of the directory services count on it.
    uint16_t MetaSeq = 2;
    std::string Cookie;
    uint32_t DCCookie = 0;
    uint32_t Status = 0;
    bool LoggedIn = false;
    std::unique_ptr<TMyTimer> Timer;
    std::unique_ptr<TMyTimer> SignOnTimer;
    QTimer KeepAliveTimer;  // single-shot, restarted by every frame sent while logged in
    std::string LastError;
    // Why the connection's failure that the connection object reports next ends the session.
    TSessionEnd NetFailure = END_CONNECTION_LOST;
    TICQLangType FErrorLanguage = LANG_EN;
};
