#pragma once

#include "icq/DirectoryRecords.h"
#include "icq/ServicePackets.h"
#include "wire/PacketBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class TICQClient;

// The directory services of a client's session: user information, searches, SMS, the own profile
// and password, the server-stored contact list, authorisation, unregistration and the registration
// of a new number. Their requests go out over the client's session, only while it is logged in;
// their replies, which DirectoryReplies decodes, raise the client's events. Keeps what the replies
// need: which UIN each information request asked about, and the registration's password.
// Main thread only, like the client that owns it.
class TDirectoryServices {
public:
    explicit TDirectoryServices(TICQClient& Owner) : Client(Owner) {}
    TDirectoryServices(const TDirectoryServices&) = delete;
    TDirectoryServices& operator=(const TDirectoryServices&) = delete;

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
    // Signs the client on to register a new number with this password instead of its UIN.
    void RegisterNewUIN(const std::string& Password);

    // While registering, the login server's hello is answered with the registration request.
    bool Registering() const { return RegistrationRunning; }
    void SendRegistrationRequest();
    // A new sign-on ends a registration that is running.
    void CancelRegistration() { RegistrationRunning = false; }
    // A session is up: the information requests of an earlier one get no answer any more.
    void ForgetRequests();

    // One of their replies (IsDirectoryReply), with the read position just past the SNAC header.
    void HandleReply(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length);

private:
    // Builds and sends one request, only while logged in.
    void SendRequest(const std::function<void(TPacketBuffer&)>& Build);
    // The same for a server-side information request, whose builder takes the own UIN and the
    // client's information-request sequence besides the request's own values.
    template <typename... Parameters, typename... Arguments>
    void SendInfoRequest(void (*Build)(TPacketBuffer&, uint16_t&, uint32_t, uint16_t&, Parameters...),
                         Arguments&&... Values);
    // Raises one of the client's events with the client as sender.
    template <typename Event, typename... Arguments>
    void Raise(const Event& Handler, Arguments&&... Values)
    {
        Handler(&Client, std::forward<Arguments>(Values)...);
    }
    void SendEmptySignOnFrame();
    void ActOn(TDirectoryRecord& Record);
    // The UIN a reply's request sequence was recorded with; `Forget` takes the line out.
    std::string RequestedUin(TStringList& Requests, uint16_t Seq, bool Forget);
    // The UIN of a full- or short-information reply, kept as InfoUIN or ShortInfoUIN.
    const std::string& InfoReplyUin(uint16_t Seq);
    const std::string& ShortInfoReplyUin(uint16_t Seq);
    // Ends a registration that is running, connection and all; false (and nothing done) when none is.
    bool EndRegistration();

    TICQClient& Client;
    TStringList InfoRequests;       // "sequence=UIN" lines of pending full-information requests
    TStringList ShortInfoRequests;  // the same for short-information requests
    std::string InfoUIN;
    std::string ShortInfoUIN;
    bool RegistrationRunning = false;
    std::string RegistrationPassword;
};
