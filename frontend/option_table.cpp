/*
 * Turns one dash argument at a time into settings in the shared Options record. ApplyOption walks
 * a table that pairs each form with a way of comparing it and a function that stores the result;
 * prefix forms hand that function the text after the colon. Nothing is reported back, and a
 * repeated value option overwrites the earlier one. Speeds go through ReadSpeedNumber, which
 * accepts any text and yields a number.
 */
#include <windows.h>

#include <climits>
#include <cstring>

#include "frontend/option_table.h"
#include "records/options.h"

namespace {

// Whole keeps short forms apart from longer ones: compared as a prefix, "-e" would also take
// "-eject" and "-erase".
enum class Match { Whole, Prefix };

struct OptionForm {
    const char* form;
    Match match;
    void (*apply)(const char* rest);  // `rest`: the text after a prefix form
};

// The letter is the first character after the colon, taken whole when it is not ASCII.
void SetRecorderLetter(const char* rest) {
    WCHAR letter[2] = {0, 0};
    unsigned char lead = static_cast<unsigned char>(rest[0]);
    // The lead byte gives the length of a UTF-8 sequence: 0x65 gives 1, 0xC3 gives 2, 0xE2 gives
    // 3, 0xF0 gives 4.
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A sequence cut short by the end of the argument is tried as one byte, so the conversion
    // never reads past the terminator.
    if (strnlen(rest, 4) < static_cast<size_t>(length)) length = 1;
    // An empty rest stores 0, and a byte that cannot be converted is stored as its own value.
    if (lead == 0 || MultiByteToWideChar(CP_THREAD_ACP, 0, rest, length, letter, 2) < 1) letter[0] = lead;
    Options.recorderLetter = letter[0];
}

// A label longer than the field is cut at a character boundary to its 254 bytes.
void SetVolumeLabel(const char* rest) {
    // Replaces the date label QuarrendMain wrote before parsing; "-l:" with nothing after it
    // leaves an empty label.
    lstrcpynA(Options.volumeLabel, rest, sizeof Options.volumeLabel);
}

void SetBootImage(const char* rest) {
    Options.bootImagePath = rest;
    // Kept apart from the path, so "-i:" with no path still requests the boot step.
    Options.bootImageGiven = true;
}

const OptionForm kOptionForms[] = {
    {"-v", Match::Whole, [](const char*) { Options.verbose = true; }},
    {"-verbose", Match::Whole, [](const char*) { Options.verbose = true; }},
    {"-e", Match::Whole, [](const char*) { Options.quickErase = true; }},
    {"-erase", Match::Whole, [](const char*) { Options.quickErase = true; }},
    {"-f", Match::Whole, [](const char*) { Options.fullErase = true; }},
    {"-fullerase", Match::Whole, [](const char*) { Options.fullErase = true; }},
    {"-nologo", Match::Whole, [](const char*) { Options.noLogo = true; }},
    {"-eject", Match::Whole, [](const char*) { Options.eject = true; }},
    {"-info", Match::Whole, [](const char*) { Options.infoOnly = true; }},
    {"-verify", Match::Whole, [](const char*) { Options.verify = true; }},
    {"-r:", Match::Prefix, SetRecorderLetter},
    {"-s:", Match::Prefix, [](const char* rest) { Options.writeSpeed = ReadSpeedNumber(rest); }},
    {"-speed:", Match::Prefix, [](const char* rest) { Options.writeSpeed = ReadSpeedNumber(rest); }},
    {"-l:", Match::Prefix, SetVolumeLabel},
    {"-label:", Match::Prefix, SetVolumeLabel},
    {"-i:", Match::Prefix, SetBootImage},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

LONG ReadSpeedNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Counted in 64 bits and held at the bound, so that no digit string can overflow.
    const long long bound = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value here at each digit keeps the next multiplication by ten far inside 64
        // bits.
        if (value > bound) value = bound;
    }
    return static_cast<LONG>(negative ? -value : value);
}

void ApplyOption(const char* argument) {
    for (const OptionForm& option : kOptionForms) {
        size_t length = strlen(option.form);
        bool matches = option.match == Match::Whole ? strcmp(argument, option.form) == 0
                                                    : strncmp(argument, option.form, length) == 0;
        if (matches) {
            // For a whole match this points at the terminator, so the function gets an empty text.
            option.apply(argument + length);
            return;
        }
    }
}
