/*
 * Parses, formats and subtracts story-clock values whose ordering operators are defined inline in
 * the header.
 */
#include "UGameTime.h"

#include "UGError.h"
#include "UGNumbers.h"

#include <algorithm>
#include <limits>

TGameTime TGameTime::FromString(std::string_view Text) {
    const std::size_t Colon = Text.find(':');
    TGameTime Result;
    // Both halves must parse as integers; the hour is written into Result before the minute is
    // tried.
    if (Colon == std::string_view::npos || !TryStrToInt(Text.substr(0, Colon), Result.Hour) ||
        !TryStrToInt(Text.substr(Colon + 1), Result.Minute))
        throw Error(Format("'%.*s' is not a valid game time", int(Text.size()), Text.data()));
    return Result;
}

std::string TGameTime::AsString() const {
    return IdxToStr(Hour) + ":" + IdxToStr(Minute);
}

TGameTime operator-(const TGameTime& A, const TGameTime& B) {
    // Widened to 64 bits so the subtraction cannot overflow, and negatives clamp to 0: 25:10 minus
    // 1:30 is 1510 - 90 = 1420 minutes, giving 23:40.
    const std::int64_t Difference = std::max<std::int64_t>(A.TotalMinutes() - B.TotalMinutes(), 0);
    const std::int64_t Hours =
        std::min<std::int64_t>(Difference / 60, std::numeric_limits<std::int32_t>::max());
    return {std::int32_t(Hours), std::int32_t(Difference % 60)};
}
