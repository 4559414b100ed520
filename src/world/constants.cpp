// constants.cpp -- the program-wide constants that the game reads but never writes
#include "world/constants.h"

const std::int32_t infoPanelWidth = kInfoPanelWidth;
const std::int32_t robotDelay = 5000;
