#include "lumo/utils/Glob.h"

namespace {
enum class ClassResult { Match, NoMatch, NotAClass };

// Parses the class whose body starts at *pat (just after '[') and tests c against it. On a complete class,
// *pat is moved past its closing ']'; an unterminated class leaves *pat untouched.
ClassResult MatchClass(const unsigned char** pat, unsigned char c) {
    const unsigned char* p = *pat;
    const bool inverted = *p == '!';
    if (inverted) {
        p++;
    }
    bool found = false;
    // The first member may be ']' itself, so the end test runs after each member.
    unsigned char first = *p++;
    do {
        if (first == '\0') {
            return ClassResult::NotAClass;
        }
        unsigned char last = first;
        if (p[0] == '-' && p[1] != ']') {
            last = p[1];
            if (last == '\0') {
                return ClassResult::NotAClass;
            }
            p += 2;
        }
        if (first <= c && c <= last) {
            found = true;
        }
        first = *p++;
    } while (first != ']');
    *pat = p;
    // The end of the text is never a member, not even of an inverted class.
    if (c == '\0') {
        return ClassResult::NoMatch;
    }
    return found != inverted ? ClassResult::Match : ClassResult::NoMatch;
}
} // namespace

bool glob_match(const char* pattern, const char* text) {
    auto pat = reinterpret_cast<const unsigned char*>(pattern);
    auto str = reinterpret_cast<const unsigned char*>(text);
    // Only the most recent '*' is retried: where the pattern resumes and where that '*' began to match.
    const unsigned char* backPat = nullptr;
    const unsigned char* backStr = nullptr;

    for (;;) {
        const unsigned char c = *str++;
        unsigned char d = *pat++;
        bool matched;

        switch (d) {
        case '?':
            matched = c != '\0';
            break;
        case '*':
            while (*pat == '*') {
                pat++;
            }
            if (*pat == '\0') {
                return true;
            }
            backPat = pat;
            backStr = --str;
            continue;
        case '[': {
            const ClassResult result = MatchClass(&pat, c);
            if (result != ClassResult::NotAClass) {
                matched = result == ClassResult::Match;
                break;
            }
            matched = c == d;
            break;
        }
        case '\\':
            // A trailing backslash stands for the end of the pattern and so matches the end of the text.
            if (*pat != '\0') {
                d = *pat++;
            } else {
                d = '\0';
            }
            [[fallthrough]];
        default:
            if (c == d) {
                if (d == '\0') {
                    return true;
                }
                matched = true;
            } else {
                matched = false;
            }
            break;
        }

        if (!matched) {
            if (c == '\0' || backPat == nullptr) {
                return false;
            }
            pat = backPat;
            str = ++backStr;
        }
    }
}
