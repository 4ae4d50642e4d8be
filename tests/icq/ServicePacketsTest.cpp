/*
 * Checks service-request builders against golden bytes. Each builder writes one complete frame
 * into a packet buffer and advances the frame and meta sequence counters passed by reference. The
 * first test shows them going from 0x1000 to 0x1001 and from 5 to 6.
 */
#include "icq/ServicePackets.h"

#include "support/PacketHex.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace parrox::test {
namespace {

TEST(ServicePackets, InformationRequestIsOneWholeFrameAndAdvancesBothCounters)
{
    TPacketBuffer packet;
    uint16_t flapSeq = 0x1000;
    uint16_t metaSeq = 5;
    BuildFullInfoRequest(packet, flapSeq, 123456, metaSeq, 4000000000u);
    EXPECT_EQ(HexOf(packet), GoldenHex("2A 02 10 00 00 1E | 00 15 00 02 00 00 00 00 00 00 | 00 01 00 10 | "
                                       "0E 00 40 E2 01 00 D0 07 05 00 | B2 04 | 00 28 6B EE"));
    EXPECT_EQ(flapSeq, 0x1001);
    EXPECT_EQ(metaSeq, 6);
}

TEST(ServicePackets, SmsCarriesItsXmlWithTheTimeInGmt)
{
    TPacketBuffer packet;
    uint16_t flapSeq = 0x1000;
    uint16_t metaSeq = 5;
    // The send time is given in UTC, so the GMT time in the XML does not depend on the machine's
    // time zone.
    const QDateTime sent(QDate(2026, 12, 13), QTime(3, 45), QTimeZone::utc());
    BuildSendSms(packet, flapSeq, 123456, metaSeq, "+7123", "hi", sent);
    const std::string xml = "<icq_sms_message><destination>+7123</destination><text>hi</text>"
                            "<codepage>1251</codepage><encoding>utf8</encoding><senders_UIN>123456</senders_UIN>"
                            "<senders_name>123456</senders_name><delivery_receipt>Yes</delivery_receipt>"
                            "<time>Sun, 13 Dec 2026 03:45:00 GMT</time></icq_sms_message>";
    // The golden lengths below are derived from this size, so this assertion keeps them in step
    // with the expected XML.
    ASSERT_EQ(xml.size(), 282u);
    // 282 + 1 bytes of XML, 24 before them, the subtype and the 10-byte head: 319 (0x13F) in the TLV.
    EXPECT_EQ(HexOf(packet), GoldenHex("2A 02 10 00 01 4D | 00 15 00 02 00 00 00 00 00 00 | 00 01 01 3F | "
                                       "3D 01 40 E2 01 00 D0 07 05 00 | 82 14 | 00 01 00 16 | "
                                       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 00 | 01 1B ") +
                                 " " + HexOf(xml) + " 00");
}

}  // namespace
}  // namespace parrox::test
