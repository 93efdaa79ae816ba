/*
 * Answers null for each name, without reading the argument.
 */
#include "port/handheld/tobik_save_convert.h"

extern "C" const char* Port_TobikWesternDisplayName(const char* /*euc*/) {
    return nullptr;
}
