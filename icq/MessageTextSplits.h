#pragma once

#include <string>
#include <string_view>

// URL and web-pager message texts picked apart at their field separator (MessageFieldSeparator).

struct TUrlMessage {
    std::string Description;
    std::string URL;
};

struct TWebPagerMessage {
    std::string PSender;
    std::string PEmail;
    std::string PSenderIP;
    std::string Msg;
};

// Description before the first separator, URL after it; without a separator the whole text is the URL.
TUrlMessage SplitUrlMessage(std::string_view Text);

// Sender, e-mail, the address after "IP: " up to the carriage return, and the text after the first
// line feed; missing parts come out empty.
TWebPagerMessage SplitWebPagerMessage(std::string_view Text);
