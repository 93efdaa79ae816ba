#pragma once

// Whole-text wildcard match: '?', '*' (crosses '/'), classes "[...]" / "[!...]" with ranges, and '\' escapes.
// Case-sensitive, bytewise, no recursion or allocation.
bool glob_match(const char* pattern, const char* text);
