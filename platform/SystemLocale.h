#pragma once

#include "engine/Parser.h"

// The user's current locale number settings, read afresh on every call.
Parser::TFormatSettings SystemFormatSettings();
