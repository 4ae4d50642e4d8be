#include "icq/IcqLog.h"

Q_LOGGING_CATEGORY(lcIcq, "parrox.icq", QtInfoMsg)
