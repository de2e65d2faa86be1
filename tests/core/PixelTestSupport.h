#pragma once
// What the real-pixel tests share: reading back the frame just drawn through the same path as a
// saved frame (the device's back buffer, the PNG writer and reader).

#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"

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

// A W x H picture of one colour, owned by Owner.
inline TGSprite* SolidSprite(TGObject* Owner, TGColor Color, int W, int H) {
    TGBitmap Bitmap;
    Bitmap.SetSize(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Bitmap.SetPixel(X, Y, Color);
    auto* Sprite = new TGSprite(Owner);
    Sprite->LoadFromBitmap(Bitmap);
    return Sprite;
}

// The frame's colour at X, Y is Expected within 2 in each of red, green and blue.
inline void ExpectColor(TGBitmap& Frame, int X, int Y, TGColor Expected, const char* What = "") {
    const TGColor P = Frame.GetPixel(X, Y);
    EXPECT_NEAR(P.R, Expected.R, 2) << What << " at " << X << "," << Y;
    EXPECT_NEAR(P.G, Expected.G, 2) << What << " at " << X << "," << Y;
    EXPECT_NEAR(P.B, Expected.B, 2) << What << " at " << X << "," << Y;
}
