#include "platform/SystemLocale.h"

Parser::TFormatSettings SystemFormatSettings() { return {}; }
