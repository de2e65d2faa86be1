#pragma once
// What the real-pixel tests share: reading back the frame just drawn through the same path as a
// saved frame (the device's back buffer, the PNG writer and reader).

#include "UGBitmap.h"
#include "UGGraphicsDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

// Ends the scene and reads the frame into Frame. Tests run in parallel processes, so each one
// writes a file of its own.
inline void ReadFrame(TGGraphicsDevice& Device, TGBitmap& Frame) {
    Device.EndScene();
    const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string File =
        (std::filesystem::temp_directory_path() / ("gw-frame-" + std::to_string(getpid()) + "-" +
                                                   Test->test_suite_name() + "-" + Test->name() + ".png"))
            .string();
    Device.SaveLastFrame(File);
    Frame.LoadFromFile(File);
    std::filesystem::remove(File);
}
