/*
 * Handles one message packet from a direct connection according to its subcommand. An
 * acknowledgement raises OnDirectPacketAck, a cancel is ignored, a message goes to HandleMessage,
 * and any other subcommand is only acknowledged. HandleMessage raises the receive event for plain
 * text, answers an auto-message request with the client's away text in place of an
 * acknowledgement, and passes plugin messages to HandleExtended, whose result decides whether
 * Acknowledge runs. Both kinds of answer go through the client's DirectControl to this handler's
 * UIN, and only while DirectControl exists.
 */
#include "icq/DirectPacketHandler.h"

#include "direct/DirectControl.h"
#include "direct/PeerPackets.h"
#include "icq/ICQClient.h"
#include "icq/MessagePackets.h"
#include "icq/RtfText.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <utility>

void TDirectPacketHandler::Handle(const TPeerMessage& Message)
{
    switch (Message.Subcommand) {
    case PeerSubcommand::Acknowledgement:
        // The peer's acknowledgement carries the sequence of the packet of ours it answers, and no
        // reply goes back for it.
        Client.Raise(Client.OnDirectPacketAck, Message.Sequence);
        break;
    case PeerSubcommand::Cancel:
        break;
    case PeerSubcommand::Message:
        HandleMessage(Message);
        break;
    default:
        // Any other subcommand raises no event but is still acknowledged with its sequence.
        Acknowledge(Message.Sequence);
        break;
    }
}

void TDirectPacketHandler::HandleMessage(const TPeerMessage& Message)
{
    const std::string From = Int64ToText(UIN);
    if (Message.Type == MessageTypePlain) {
        // When ConvertToPlaintext is set, the body goes through RtfToPlainText first; the sender
        // is passed as the peer's UIN in decimal text.
        Client.Raise(Client.OnMessageRecv, Client.ConvertToPlaintext ? RtfToPlainText(Message.Text) : Message.Text,
                     From);
    } else if ((Message.Type & PeerAutoMessageRequestBits) == PeerAutoMessageRequestBits) {
        TPacketBuffer Response;
        // The response echoes the request's sequence and type, so the return below skips the usual
        // acknowledgement.
        BuildPeerAutoMessageResponse(Response, Message.Sequence, Message.Type, Client.AutoAwayMessage);
        if (Client.DirectControl)
            Client.DirectControl->SendPacket(UIN, Response);
        return;
    } else if (Message.Type == MessageTypePlugin && !HandleExtended(Message)) {
        return;
    }
    Acknowledge(Message.Sequence);
}

bool TDirectPacketHandler::HandleExtended(const TPeerMessage& Message)
{
    const std::string From = Int64ToText(UIN);
    const std::string& Name = Message.Name;
    // Contacts and File are matched exactly, the URL and contact-request kinds by substring; an
    // unrecognised name raises nothing but returns true, so it is still acknowledged.
    if (Name == "Contacts") {
        TStringList Contacts;
        ParseContactsBody(Message.Body, Contacts);
        Client.Raise(Client.OnContactListRecv, From, std::move(Contacts));
    } else if (Name.find("Web Page Address") != std::string::npos) {
        // The body is the description, the separator, then the URL; with no separator the
        // description is empty and the whole body is the URL.
        const size_t Separator = Message.Body.find(MessageFieldSeparator);
        const bool Described = Separator != std::string::npos;
        Client.Raise(Client.OnURLRecv, Described ? Message.Body.substr(0, Separator) : std::string(),
                     Described ? Message.Body.substr(Separator + 1) : Message.Body, From);
    } else if (Name.find("Request For Contacts") != std::string::npos) {
        Client.Raise(Client.OnContactListRequest, From, Message.Body);
    } else if (Name == "File") {
        TFTRequestRec Request;
        Request.UIN = UIN;
        Request.Description = Message.Body;
        Request.FileName = Message.FileName;
        Request.FileSize = Message.FileSize;
        Request.MsgSeq = Message.Sequence;
        Request.ListenPort = Message.FilePort;
        Client.Raise(Client.OnFTRequest, Request);
        // Returning false makes HandleMessage return before Acknowledge, so no acknowledgement is
        // sent for a file request.
        return false;
    }
    return true;
}

// A handler above may have signed on again: the acknowledgement then finds no ready contact and
// is not sent.
void TDirectPacketHandler::Acknowledge(uint16_t Sequence)
{
    TPacketBuffer Ack;
    BuildPeerMessageAck(Ack, Sequence);
    if (Client.DirectControl)
        Client.DirectControl->SendPacket(UIN, Ack);
}
