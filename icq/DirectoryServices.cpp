/*
 * Sends the client's requests to the directory services and turns their decoded replies into the
 * client's events. Every request goes through SendRequest, which builds and sends a packet only
 * while the client is signed on. Information requests also pass the client's UIN and MetaSeq to
 * their builder. Full and short information requests are recorded as "sequence=UIN" lines, so that
 * replies, which echo only the sequence, can be matched back to the UIN. HandleReply decodes one
 * SNAC and ActOn visits its record to raise the matching event; a new-number registration starts
 * its own sign-on, and the registration answer ends it.
 */
#include "icq/DirectoryServices.h"

#include "icq/DirectoryReplies.h"
#include "icq/ICQClient.h"
#include "icq/ICQNet.h"
#include "icq/IcqLog.h"
#include "icq/LoginPackets.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <algorithm>
#include <utility>
#include <variant>

void TDirectoryServices::SendRequest(const std::function<void(TPacketBuffer&)>& Build)
{
    // Nothing is built while signed off; the request lists are filled inside the builders, so a
    // dropped request also leaves no entry.
    if (!Client.LoggedIn) {
        qCWarning(lcIcq, "a request to the directory services dropped: not signed on");
        return;
    }
    TPacketBuffer Packet;
    Build(Packet);
    Client.SendPacket(Packet);
}

template <typename... Parameters, typename... Arguments>
void TDirectoryServices::SendInfoRequest(void (*Build)(TPacketBuffer&, uint16_t&, uint32_t, uint16_t&, Parameters...),
                                         Arguments&&... Values)
{
    // The lambda forwards the caller's values by reference, which holds because SendRequest calls
    // it before returning.
    SendRequest([&](TPacketBuffer& Packet) {
        Build(Packet, Client.FlapSeq, Client.UIN, Client.MetaSeq, std::forward<Arguments>(Values)...);
    });
}

void TDirectoryServices::RequestInfo(uint32_t ToUIN)
{
    SendRequest([&](TPacketBuffer& Packet) {
        // The entry is recorded with MetaSeq before the builder runs; for example, MetaSeq 7 and
        // UIN 12345 give "7=12345".
        InfoRequests.push_back(std::to_string(Client.MetaSeq) + "=" + Int64ToText(ToUIN));
        BuildFullInfoRequest(Packet, Client.FlapSeq, Client.UIN, Client.MetaSeq, ToUIN);
    });
}

void TDirectoryServices::RequestInfoShort(uint32_t ToUIN)
{
    SendRequest([&](TPacketBuffer& Packet) {
        // Short requests are kept in a separate list because each entry is removed at its single
        // reply.
        ShortInfoRequests.push_back(std::to_string(Client.MetaSeq) + "=" + Int64ToText(ToUIN));
        BuildShortInfoRequest(Packet, Client.FlapSeq, Client.UIN, Client.MetaSeq, ToUIN);
    });
}

void TDirectoryServices::SearchByUIN(uint32_t ToUIN)
{
    SendInfoRequest(&BuildSearchByUin, ToUIN);
}

void TDirectoryServices::SearchByEmail(const std::string& Email)
{
    SendInfoRequest(&BuildSearchByEmail, Email);
}

void TDirectoryServices::SearchByName(const std::string& Nick, const std::string& First, const std::string& Last)
{
    SendInfoRequest(&BuildSearchByName, Nick, First, Last);
}

void TDirectoryServices::RequestContactList()
{
    SendRequest([&](TPacketBuffer& Packet) { BuildServerListRequest(Packet, Client.FlapSeq); });
}

void TDirectoryServices::SendAuthRequest(uint32_t ToUIN, const std::string& Reason)
{
    SendRequest([&](TPacketBuffer& Packet) { BuildAuthRequest(Packet, Client.FlapSeq, Int64ToText(ToUIN), Reason); });
}

void TDirectoryServices::SendAuthResponse(uint32_t ToUIN, bool Grant, const std::string& Reason)
{
    SendRequest(
        [&](TPacketBuffer& Packet) { BuildAuthResponse(Packet, Client.FlapSeq, Int64ToText(ToUIN), Grant, Reason); });
}

void TDirectoryServices::SendSMS(const std::string& Destination, const std::string& Text)
{
    // The SMS request carries the current UTC time.
    SendInfoRequest(&BuildSendSms, Destination, Text, QDateTime::currentDateTimeUtc());
}

void TDirectoryServices::SetGeneralInfo(const TGeneralInfo& Info)
{
    SendInfoRequest(&BuildSetGeneralInfo, Info);
}

void TDirectoryServices::SetMoreInfo(const TMoreInfo& Info)
{
    SendInfoRequest(&BuildSetMoreInfo, Info);
}

void TDirectoryServices::SetAboutInfo(const std::string& About)
{
    SendInfoRequest(&BuildSetAboutInfo, About);
}

void TDirectoryServices::ChangePassword(const std::string& NewPassword)
{
    SendInfoRequest(&BuildChangePassword, NewPassword);
}

void TDirectoryServices::SetAuthorizationRequired(bool Required)
{
    SendInfoRequest(&BuildSetAuthorization, Required);
}

void TDirectoryServices::Unregister(const std::string& OwnPassword)
{
    SendInfoRequest(&BuildUnregister, OwnPassword);
}

void TDirectoryServices::RegisterNewUIN(const std::string& NewPassword)
{
    Client.SignOn(StatusOnline, false);
    // The login server's hello is then answered with the registration request.
    RegistrationRunning = true;
    // The password is kept until SendRegistrationRequest puts it into the request.
    RegistrationPassword = NewPassword;
}

// A registration answer that arrives in a session (or its set-up) must not end it.
bool TDirectoryServices::EndRegistration()
{
    // An answer with no registration running raises no event.
    if (!RegistrationRunning) {
        qCWarning(lcIcq, "a registration answer outside a registration dropped");
        return false;
    }
    // The flag is cleared first, so any later registration answer is dropped.
    RegistrationRunning = false;
    Client.StopSignOnTimers();
    Client.Net->ReleaseSockets();
    return true;
}

std::string TDirectoryServices::RequestedUin(TStringList& Requests, uint16_t Seq, bool Forget)
{
    // The match must start the line: Seq 7 finds "7=12345" and returns "12345", but neither "17=…"
    // nor "70=…". The first match wins, and an unknown sequence gives an empty string.
    const std::string Name = std::to_string(Seq) + "=";
    const auto Line = std::find_if(Requests.begin(), Requests.end(),
                                   [&](const std::string& Request) { return Request.rfind(Name, 0) == 0; });
    if (Line == Requests.end()) {
        qCDebug(lcIcq, "information reply to unknown request sequence %u", unsigned{Seq});
        return {};
    }
    std::string Uin = Line->substr(Name.size());
    // Only the matched line is removed.
    if (Forget)
        Requests.erase(Line);
    return Uin;
}

// The full-information requests stay recorded: each is answered by several replies.
const std::string& TDirectoryServices::InfoReplyUin(uint16_t Seq)
{
    // The result is kept in InfoUIN so that the returned reference outlives this call; the next
    // lookup overwrites it.
    InfoUIN = RequestedUin(InfoRequests, Seq, false);
    return InfoUIN;
}

const std::string& TDirectoryServices::ShortInfoReplyUin(uint16_t Seq)
{
    // The entry is erased here, because one reply answers a short-information request.
    ShortInfoUIN = RequestedUin(ShortInfoRequests, Seq, true);
    return ShortInfoUIN;
}

void TDirectoryServices::SendRegistrationRequest()
{
    TPacketBuffer Packet;
    // A hello frame goes out first, then the registration request with the kept password.
    BuildHelloPacket(Packet, Client.FlapSeq);
    Client.SendPacket(Packet);
    BuildRegistrationRequest(Packet, Client.FlapSeq, RegistrationPassword);
    Client.SendPacket(Packet);
}

void TDirectoryServices::ForgetRequests()
{
    // After this, replies with earlier sequences resolve to an empty UIN.
    InfoRequests.clear();
    ShortInfoRequests.clear();
}

void TDirectoryServices::SendEmptySignOnFrame()
{
    TPacketBuffer Packet;
    // Sent only after a successful unregistration.
    BuildEmptySignOnFrame(Packet, Client.FlapSeq);
    Client.SendPacket(Packet);
}

void TDirectoryServices::HandleReply(const TSnacHeader& Snac, TPacketBuffer& Packet, uint16_t Length)
{
    // A dropped reply is logged at debug level and still visited as monostate, which raises
    // nothing.
    TDirectoryReply Reply = DecodeDirectoryReply(Snac, Packet, Length);
    if (Reply.DropReason)
        qCDebug(lcIcq, "SNAC (0x%02X, 0x%02X) ignored: %s", Snac.Family, Snac.SubType, Reply.DropReason);
    ActOn(Reply.Record);
}

void TDirectoryServices::ActOn(TDirectoryRecord& Record)
{
    // There is one overload per record type; std::visit then needs every alternative of
    // TDirectoryRecord handled, so a new record type does not compile until it gets an overload
    // here.
    struct Actions {
        TDirectoryServices& Services;
        TICQClient& Client;
        void operator()(std::monostate) {}
        void operator()(TGeneralInfoRecord& R)
        {
            // Full-information replies look up their UIN without forgetting it, since the same
            // request is answered by several replies.
            Services.Raise(Client.OnUserGeneralInfo, Services.InfoReplyUin(R.Seq), R.NickName, R.FirstName, R.LastName,
                           R.Email, R.City, R.State, R.Phone, R.Fax, R.Street, R.Cellular, R.Zip, R.Country, R.TimeZone,
                           R.PublishEmail);
        }
        void operator()(TWorkInfoRecord& R)
        {
            Services.Raise(Client.OnUserWorkInfo, Services.InfoReplyUin(R.Seq), R.WCity, R.WState, R.WPhone, R.WFax,
                           R.WAddress, R.WZip, R.WCountry, R.WCompany, R.WDepartment, R.WPosition, R.WOccupation,
                           R.WHomePage);
        }
        void operator()(TMoreInfoRecord& R)
        {
            Services.Raise(Client.OnUserInfoMore, Services.InfoReplyUin(R.Seq), R.Age, R.Gender, R.HomePage,
                           R.BirthYear, R.BirthMonth, R.BirthDay, R.Lang1, R.Lang2, R.Lang3);
        }
        void operator()(TAboutInfoRecord& R)
        {
            Services.Raise(Client.OnUserInfoAbout, Services.InfoReplyUin(R.Seq), R.About);
        }
        void operator()(TMoreEmailsRecord& R)
        {
            // The lists are moved into the event because the record is not used after the visit.
            Services.Raise(Client.OnUserInfoMoreEmails, Services.InfoReplyUin(R.Seq), std::move(R.Emails));
        }
        void operator()(TInterestsRecord& R)
        {
            Services.Raise(Client.OnUserInfoInterests, Services.InfoReplyUin(R.Seq), std::move(R.Interests));
        }
        void operator()(TBackgroundRecord& R)
        {
            Services.Raise(Client.OnUserInfoBackground, Services.InfoReplyUin(R.Seq), std::move(R.Pasts),
                           std::move(R.Affiliations));
        }
        void operator()(TShortInfoRecord& R)
        {
            Services.Raise(Client.OnUserInfoShort, Services.ShortInfoReplyUin(R.Seq), R.NickName, R.FirstName,
                           R.LastName, R.Email, R.UserFound, R.AuthRequired);
        }
        void operator()(TUserFoundRecord& R)
        {
            Services.Raise(Client.OnUserFound, R.UIN, R.Nick, R.FirstName, R.LastName, R.Email, R.Status, R.Gender,
                           R.Age, R.SearchComplete, R.Authorize);
        }
        void operator()(TUserNotFoundRecord&) { Services.Raise(Client.OnUserNotFound); }
        void operator()(TSmsRefusedRecord&) { Services.Raise(Client.OnSMSRefused); }
        void operator()(TSmsAckRecord& R)
        {
            Services.Raise(Client.OnSMSAck, R.Source, R.Network, R.MsgId, R.Deliverable);
        }
        void operator()(TInfoChangedRecord& R) { Services.Raise(Client.OnInfoChanged, R.InfoType, R.ChangedOk); }
        void operator()(TAuthorizationChangedRecord&) { Services.Raise(Client.OnAuthorizationChangedOk); }
        void operator()(TUnregisterRecord& R)
        {
            // A wrong password raises only the bad-password event; success raises OnUnregisterOk
            // and then sends an empty sign-on frame.
            if (!R.Ok)
                return Services.Raise(Client.OnUnregisterBadPassword);
            Services.Raise(Client.OnUnregisterOk);
            Services.SendEmptySignOnFrame();
        }
        void operator()(TServerListRecord& R) { Services.Raise(Client.OnServerListRecv, std::move(R.Items)); }
        void operator()(TAuthRequestRecord& R) { Services.Raise(Client.OnAuthRequest, R.UIN, R.Reason); }
        void operator()(TAuthResponseRecord& R) { Services.Raise(Client.OnAuthResponse, R.UIN, R.Granted, R.Reason); }
        void operator()(TListChangeRecord& R) { Services.Raise(Client.OnSSLChangeResponse, R.ErrorCode); }
        // The registration ends with its answer; the connection goes first, so a handler may sign on.
        void operator()(TNewUinRefusedRecord&)
        {
            // The event is raised only when a registration was running.
            if (Services.EndRegistration())
                Services.Raise(Client.OnNewUINRefused);
        }
        void operator()(TNewUinRecord& R)
        {
            if (Services.EndRegistration())
                Services.Raise(Client.OnNewUINRegistered, R.UIN);
        }
    };
    std::visit(Actions{*this, Client}, Record);
}
