#include "engine/Parser.h"
