/*
 * Builds the client's requests to the server's other services. Each information request has three
 * layers: a public builder packs its fields into a scratch TPacketBuffer, BuildMetaRequest puts
 * the little-endian subtype in front, and BuildInfoRequest wraps the result into the frame in
 * `buffer`, taking flapSeq and metaSeq by reference. The SMS request carries an XML document built
 * by SmsXml. The contact-list and authorisation requests write their SNAC straight into `buffer`
 * between BeginSnac and EndFlap.
 */
#include "icq/ServicePackets.h"

#include "common/TextCodec.h"
#include "icq/LoginPackets.h"
#include "wire/InfoServiceNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <QLocale>

namespace {

// An information request of the meta type: its subtype, little-endian, then the subtype's fields.
void BuildMetaRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                      uint16_t subType, const TPacketBuffer& fields)
{
    // A buffer's Pos is its write position, so the first Pos bytes of `fields` are exactly what
    // the builder wrote, and they are copied after the subtype.
    TPacketBuffer data;
    WriteIntLE(data, subType, 2);
    WriteRaw(data, fields.Data, fields.Pos);
    BuildInfoRequest(buffer, flapSeq, ownUin, InfoRequestMeta, metaSeq, data.Data, data.Pos);
}

// The only field is a little-endian 4-byte UIN; the full-information, short-information and
// search-by-UIN requests differ only in subtype.
void BuildUinMetaRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                         uint16_t subType, uint32_t uin)
{
    TPacketBuffer fields;
    WriteIntLE(fields, uin, 4);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, subType, fields);
}

// The only field is one text written through WriteZText; the e-mail search, the about text and the
// password share this form.
void BuildTextMetaRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                          uint16_t subType, std::string_view text)
{
    TPacketBuffer fields;
    WriteZText(fields, text);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, subType, fields);
}

// The SMS text travels inside XML: the markup characters of outside text must not end its element.
std::string XmlEscaped(std::string_view text)
{
    std::string escaped;
    // Each input character is looked at once, so an entity this loop produces is never escaped
    // again: "a<b&c" becomes "a&lt;b&amp;c".
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::string Element(std::string_view name, std::string_view value)
{
    // Wraps `value` as it is, so Element("codepage", "1251") gives "<codepage>1251</codepage>";
    // outside text is escaped by the caller.
    std::string element = "<";
    element.append(name).append(">").append(value).append("</").append(name).append(">");
    return element;
}

std::string SmsXml(uint32_t ownUin, std::string_view destination, std::string_view text, const QDateTime& sentUtc)
{
    const std::string uin = Int64ToText(ownUin);
    // The C locale keeps day and month names in English whatever the system locale, and toUTC
    // makes the time agree with the literal 'GMT'.
    const std::string time =
        QLocale::c().toString(sentUtc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
    // The message text is converted to UTF-8 before escaping, matching the encoding element; the
    // three markup characters are the same single ASCII bytes in both encodings.
    return "<icq_sms_message>" + Element("destination", XmlEscaped(destination)) +
           Element("text", XmlEscaped(AnsiToUtf8(text))) + Element("codepage", "1251") +
           Element("encoding", "utf8") + Element("senders_UIN", uin) + Element("senders_name", uin) +
           Element("delivery_receipt", "Yes") + Element("time", time) + "</icq_sms_message>";
}

}  // namespace

void BuildFullInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq, uint32_t uin)
{
    BuildUinMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaFullInfo, uin);
}

void BuildShortInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                           uint32_t uin)
{
    BuildUinMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaShortInfo, uin);
}

void BuildSearchByUin(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq, uint32_t uin)
{
    BuildUinMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSearchByUin, uin);
}

void BuildSearchByEmail(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                        std::string_view email)
{
    BuildTextMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSearchByEmail, email);
}

void BuildSearchByName(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                       std::string_view nick, std::string_view first, std::string_view last)
{
    TPacketBuffer fields;
    WriteZText(fields, nick);
    WriteZText(fields, first);
    WriteZText(fields, last);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSearchByName, fields);
}

void BuildSetGeneralInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                         const TGeneralInfo& info)
{
    TPacketBuffer fields;
    // These eleven texts go out in this fixed order; the 2-byte country code, then the 1-byte time
    // zone and publish flag, follow them.
    for (const std::string* text : {&info.NickName, &info.FirstName, &info.LastName, &info.Email, &info.City,
                                    &info.State, &info.Phone, &info.Fax, &info.Street, &info.Cellular, &info.Zip})
        WriteZText(fields, *text);
    WriteIntLE(fields, info.Country, 2);
    WriteIntLE(fields, info.TimeZone, 1);
    WriteIntLE(fields, info.PublishEmail ? 1 : 0, 1);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSetGeneralInfo, fields);
}

void BuildSetMoreInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                      const TMoreInfo& info)
{
    TPacketBuffer fields;
    // Age and birth year take 2 bytes, every other number 1, all little-endian; the languages are
    // single-byte codes because TMoreInfo uses uint8_t entries.
    WriteIntLE(fields, info.Age, 2);
    WriteIntLE(fields, info.Gender, 1);
    WriteZText(fields, info.HomePage);
    WriteIntLE(fields, info.BirthYear, 2);
    WriteIntLE(fields, info.BirthMonth, 1);
    WriteIntLE(fields, info.BirthDay, 1);
    WriteIntLE(fields, info.Lang1, 1);
    WriteIntLE(fields, info.Lang2, 1);
    WriteIntLE(fields, info.Lang3, 1);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSetMoreInfo, fields);
}

void BuildSetAboutInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                       std::string_view about)
{
    BuildTextMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSetAboutInfo, about);
}

void BuildChangePassword(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                         std::string_view password)
{
    BuildTextMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSetPassword, password);
}

void BuildSetAuthorization(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                           bool required)
{
    TPacketBuffer fields;
    // Four single-byte permission fields: the authorisation setting, the web flag, who may open
    // direct connections, and a trailing zero.
    WriteIntLE(fields, required ? AuthorizationNeeded : AuthorizationFree, 1);
    WriteIntLE(fields, 0, 1);  // not shown on the web
    WriteIntLE(fields, DirectConnectionsFromAnyone, 1);
    WriteIntLE(fields, 0, 1);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSetPermissions, fields);
}

void BuildUnregister(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                     std::string_view password)
{
    TPacketBuffer fields;
    // The own UIN goes into the fields as well as being passed to BuildInfoRequest, with the
    // password after it.
    WriteIntLE(fields, ownUin, 4);
    WriteZText(fields, password);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaUnregister, fields);
}

void BuildSendSms(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                  std::string_view destination, std::string_view text, const QDateTime& sentUtc)
{
    const std::string xml = SmsXml(ownUin, destination, text, sentUtc);
    TPacketBuffer fields;
    // Unlike the other information requests these fields are big-endian: a 4-byte head, 18 zero
    // bytes, the length and the XML.
    WriteIntBE(fields, SmsRequestHead, 4);
    for (int i = 0; i < 4; ++i)
        WriteIntBE(fields, 0, 4);
    WriteIntBE(fields, 0, 2);
    // The XML's length counts its terminating zero; a text too long for the frame is cut first.
    const std::string_view fitting = std::string_view(xml).substr(0, PacketCapacity - 128);
    // A 300-byte document writes the length 301, its 300 bytes, then the zero below.
    WriteIntBE(fields, static_cast<uint32_t>(fitting.size() + 1), 2);
    WriteText(fields, fitting);
    WriteIntBE(fields, 0, 1);
    BuildMetaRequest(buffer, flapSeq, ownUin, metaSeq, MetaSendSms, fields);
}

void BuildServerListRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    // The request has no body beyond the SNAC header.
    BeginSnac(buffer, flapSeq, SnacServerListRequest);
    EndFlap(buffer);
}

void BuildAuthRequest(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin, std::string_view reason)
{
    BeginSnac(buffer, flapSeq, SnacSendAuthRequest);
    // The reason is converted to UTF-8 before it is written; two zero bytes end the request.
    WriteByteText(buffer, uin);
    WriteWordText(buffer, AnsiToUtf8(reason));
    WriteIntBE(buffer, 0, 2);
    EndFlap(buffer);
}

void BuildAuthResponse(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin, bool grant,
                       std::string_view reason)
{
    BeginSnac(buffer, flapSeq, SnacSendAuthReply);
    WriteByteText(buffer, uin);
    // One byte carries the decision: 1 grants, 0 refuses.
    WriteIntBE(buffer, grant ? 1 : 0, 1);
    WriteWordText(buffer, reason);
    EndFlap(buffer);
}
