/*
 * Splits the texts of incoming URL and web-pager messages at their field separator bytes into the
 * fields of the result structures.
 */
#include "icq/MessageTextSplits.h"

#include "wire/ProtocolConstants.h"

#include <algorithm>

TUrlMessage SplitUrlMessage(std::string_view Text)
{
    const size_t Separator = Text.find(MessageFieldSeparator);
    // Without a separator the whole text becomes the second field and the first stays empty.
    if (Separator == std::string_view::npos)
        return {std::string(), std::string(Text)};
    return {std::string(Text.substr(0, Separator)), std::string(Text.substr(Separator + 1))};
}

TWebPagerMessage SplitWebPagerMessage(std::string_view Text)
{
    TWebPagerMessage Message;
    Message.PSender = std::string(Text.substr(0, Text.find(MessageFieldSeparator)));
    // The sender is followed by its separator and two more bytes before the e-mail.
    std::string_view Rest = Text.substr(std::min(Text.size(), Message.PSender.size() + 3));
    Message.PEmail = std::string(Rest.substr(0, Rest.find(MessageFieldSeparator)));
    Rest.remove_prefix(Message.PEmail.size());
    const size_t Ip = Rest.find("IP:");
    const size_t Return = Rest.find('\r');
    // The IP runs from four bytes past "IP:" up to the first carriage return, and is taken only
    // when that return lies beyond that point.
    if (Ip != std::string_view::npos && Return != std::string_view::npos && Return > Ip + 4)
        Message.PSenderIP = std::string(Rest.substr(Ip + 4, Return - Ip - 4));
    const size_t LineFeed = Rest.find('\n');
    // The message is everything after the first line feed; without one it stays empty.
    if (LineFeed != std::string_view::npos)
        Message.Msg = std::string(Rest.substr(LineFeed + 1));
    return Message;
}
