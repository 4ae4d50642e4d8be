#pragma once

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <string>

// The engine's log: every frame the client sends and receives and why a server packet was
// ignored (debug level), and a warning for every frame, message or request that is dropped
// without an event. Off by default, warnings included; QT_LOGGING_RULES="parrox.icq=true" turns
// it on, "parrox.icq.warning=true" shows only the drops. Passwords and the login cookie never
// reach it (LoggedFrame).
Q_DECLARE_LOGGING_CATEGORY(lcIcq)

// A whole FLAP frame, header included, as the log shows it: the direction ("->" sent, "<-"
// received), the FLAP channel, a SNAC's family and subtype, the frame's length and its bytes in
// hexadecimal (as many as the transport log shows). The secrets a frame carries show as '*'
// bytes: the password TLV of the login packet, the cookie TLV of the login reply and of the packet
// that presents it, and everything after the head of a registration, password-change or
// unregistration request.
std::string LoggedFrame(const uint8_t* Frame, std::size_t Length, bool Incoming);
