#pragma once
// The story clock: hours and minutes of the tale's own day, as the pocket watch shows them and as
// locations and profiles store them ("07:05", "24:00"). It is a plain value; nothing keeps it
// within a day, so "24:00" is a time of its own, one minute after "23:59".

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct TGameTime {
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;

    // Reads "H:M": the integer before the first ":" is the hour, the integer after it the minute
    // ("7:5" is 7 hours 5 minutes; blanks around either number, a sign and the engine's
    // hexadecimal forms are accepted as by TryStrToInt). A text without ":", or with anything
    // but an integer on either side, raises the generic error "'<text>' is not a valid game time".
    static TGameTime FromString(std::string_view Text);

    // Hours and minutes, each with a leading "0" below 10, joined by ":" ("07:05", "24:00").
    std::string AsString() const;

    // Hour * 60 + Minute, wide enough for any pair of fields.
    std::int64_t TotalMinutes() const { return std::int64_t(Hour) * 60 + Minute; }

    // Times compare by their total minutes, so 0:60 and 1:00 are the same moment.
    friend std::strong_ordering operator<=>(const TGameTime& A, const TGameTime& B) {
        return A.TotalMinutes() <=> B.TotalMinutes();
    }
    friend bool operator==(const TGameTime& A, const TGameTime& B) {
        return A.TotalMinutes() == B.TotalMinutes();
    }

    // How far A is past B, as hours and minutes below 60: never negative (0:00 when A is not
    // after B). The hours stop at the largest 32-bit value, which only absurd fields reach.
    friend TGameTime operator-(const TGameTime& A, const TGameTime& B);
};
