/*
 * Defines the direct-connection log category with fatal as its default threshold, so debug and
 * warning output stays silent until logging rules enable it.
 */
#include "direct/DirectLog.h"

Q_LOGGING_CATEGORY(lcDirect, "parrox.direct", QtFatalMsg)
