#pragma once
// Collects the data-error lines reported while it lives, instead of printing them, and puts the
// previous hook back when it goes: also when an assertion ends the test half-way, so that no
// later test reports into a vector that is gone.

#include "UGError.h"

#include <string>
#include <string_view>
#include <vector>

class TDataErrorCapture {
public:
    TDataErrorCapture()
        : FPrevious(SetDataErrorHook([this](std::string_view Line) { Lines.emplace_back(Line); })) {}
    ~TDataErrorCapture() { SetDataErrorHook(FPrevious); }
    TDataErrorCapture(const TDataErrorCapture&) = delete;
    TDataErrorCapture& operator=(const TDataErrorCapture&) = delete;

    std::vector<std::string> Lines;

private:
    TGDataErrorHook FPrevious;
};
