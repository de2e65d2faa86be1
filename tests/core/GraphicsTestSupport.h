#pragma once
// What tests of the graphics device and textures share: a device on the recording backend, with
// a fake clock so that waits for a lost device take no real time.

#include "UGClock.h"
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGRecordingRenderBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class TGraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FPreviousClock = SetClock(&Clock);
        auto Recording = std::make_unique<TGRecordingRenderBackend>();
        Backend = Recording.get();
        Device.reset(new TGGraphicsDevice());
        Device->InitializeWithBackend(800, 600, std::move(Recording));
        Backend->ClearLog();
    }
    void TearDown() override {
        Device.reset();
        SetClock(FPreviousClock);
    }

    TGFakeClock Clock;
    TGPtr<TGGraphicsDevice> Device;
    TGRecordingRenderBackend* Backend = nullptr;

private:
    IGClock* FPreviousClock = nullptr;
};

// The bare message of the engine error that Action raises; "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}
