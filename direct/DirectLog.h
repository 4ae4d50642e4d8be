#pragma once

#include <QLoggingCategory>

// The direct connections' log: peers identified, and every connection or packet that is dropped
// without a report (strangers closed, peers forgotten, packets that reach nobody). Off by
// default, warnings included; QT_LOGGING_RULES="parrox.direct=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcDirect)
