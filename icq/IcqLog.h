#pragma once

#include <QLoggingCategory>

// The engine's log: why a server packet was ignored. Debug level, off unless asked for with
// QT_LOGGING_RULES="parrox.icq.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcIcq)
