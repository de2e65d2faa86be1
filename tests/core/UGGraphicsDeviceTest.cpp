/*
 * Checks the graphics device against a recording backend that logs each call it receives. The
 * fixture supplies Device, Backend, Clock and GD, with the device already set up at 800 by 600.
 * The tests cover several areas: state setters that reach the backend only when a value changes,
 * loss and reset of the device, the grouped state stack, lock rules for buffers and the shared
 * buffers, objects that clear themselves from every saved state when freed, draw helpers,
 * screenshots, display modes, the single-device rule and vertex sizes. Tests that build a new
 * device call Device.reset() first, because only one device may exist at a time.
 */
#include "AppTestSupport.h"
#include "GraphicsTestSupport.h"
#include "UGBitmap.h"
#include "UGStream.h"
#include "UGTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using TDeviceTest = TGraphicsDeviceTest;

// Builds a bitmap of the given size with every pixel set to one colour, for loading into textures.
std::unique_ptr<TGBitmap> SolidBitmap(int Width, int Height, TGColor Color) {
    auto Bitmap = std::make_unique<TGBitmap>();
    Bitmap->SetSize(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Bitmap->SetPixel(X, Y, Color);
    return Bitmap;
}

// Each case runs three times. The first run must log exactly the listed calls. The second run,
// with the same value, must log nothing, because the device sends only changes. A detached
// TGDeviceState must never touch the backend. The material case is a worked number: diffuse
// 0xFF102030 arrives as each channel divided by 255, so 0x10 gives 0.0627451 and 0x30 gives
// 0.188235. The constant colour 0x80FF0000 arrives as its raw 32-bit value, 2164195328.
TEST_F(TDeviceTest, ChangedStatesReachTheBackendOnceAndUnchangedOnesNever) {
    struct TCase {
        const char* Name;
        std::function<void(TGDeviceState&)> Set;
        std::vector<std::string> Calls;
    };
    TGMaterial Material;
    Material.Diffuse = TGColor(0xFF102030);
    const TCase Cases[] = {
        {"alpha ref", [](TGDeviceState& S) { S.SetAlphaRef(7); }, {"SetRenderState(rsAlphaRef,7)"}},
        {"blending add",
         [](TGDeviceState& S) { S.SetBlending(bAdd); },
         {"SetRenderState(rsAlphaBlendEnable,1)", "SetRenderState(rsSrcBlend,2)",
          "SetRenderState(rsDestBlend,7)"}},
        {"blending none",
         [](TGDeviceState& S) { S.SetBlending(bNone); },
         {"SetRenderState(rsAlphaBlendEnable,0)"}},
        {"point size",
         [](TGDeviceState& S) { S.SetPointSize(2); },
         {"SetRenderState(rsPointSize,1073741824)"}},
        {"texture filter",
         [](TGDeviceState& S) { S.SetTextureFilter(1, tfPoint); },
         {"SetTextureStageState(1,tssMinFilter,1)", "SetTextureStageState(1,tssMagFilter,1)"}},
        {"colorize",
         [](TGDeviceState& S) { S.SetTextureState(2, tsColorize); },
         {"SetTextureStageState(2,tssColorOp,14)", "SetTextureStageState(2,tssColorArg1,0)",
          "SetTextureStageState(2,tssColorArg2,2)", "SetTextureStageState(2,tssAlphaOp,4)",
          "SetTextureStageState(2,tssAlphaArg1,2)", "SetTextureStageState(2,tssAlphaArg2,1)"}},
        {"diffuse source",
         [](TGDeviceState& S) { S.SetDiffuseMaterialSource(csVertexColor1); },
         {"SetRenderState(rsDiffuseMaterialSource,1)", "SetRenderState(rsAmbientMaterialSource,1)"}},
        {"material",
         [&](TGDeviceState& S) { S.SetMaterial(Material); },
         {"SetMaterial(0.0627451,0.12549,0.188235,1)"}},
        {"constant colour",
         [](TGDeviceState& S) { S.SetConstantColor(TGColor(0x80FF0000)); },
         {"SetRenderState(rsTextureFactor,2164195328)"}},
        {"world matrix",
         [](TGDeviceState& S) { S.SetMatrix(MatTranslation(1, 2, 0)); },
         {"SetTransform(ttWorld)"}},
        {"light enable", [](TGDeviceState& S) { S.SetLightEnable(3, true); }, {"LightEnable(3,1)"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Backend->ClearLog();
        // The device is driven through its TGDeviceState interface, the same interface the plain
        // object uses.
        Case.Set(*Device);
        EXPECT_EQ(Backend->GetLog(), Case.Calls);
        Backend->ClearLog();
        Case.Set(*Device);
        EXPECT_TRUE(Backend->GetLog().empty()) << Backend->GetLogText();

        // Built fresh for each case, so it has no link to the backend.
        TGDeviceState Plain;
        Case.Set(Plain);
        EXPECT_TRUE(Backend->GetLog().empty()) << "a plain state object must not drive the backend";
    }
}

// The test takes the point size to start at 1. The value 1.0005 lies within 0.001 of it, so
// nothing is sent, while 1.002 lies outside that range and is sent. The last check requires
// bParent to be refused rather than applied.
TEST_F(TDeviceTest, FloatsWithinAThousandthCountAsUnchanged) {
    Device->SetPointSize(1.0005f);
    EXPECT_EQ(Backend->CountCalls("SetRenderState(rsPointSize"), 0);
    Device->SetPointSize(1.002f);
    EXPECT_EQ(Backend->CountCalls("SetRenderState(rsPointSize"), 1);
    EXPECT_EQ(ErrorOf([&] { Device->SetBlending(bParent); }).empty(), false);
}

// The states are set before the device is lost, so the reset has to replay all of them. The
// texture is created in the default pool and adds to the memory usage.
TEST_F(TDeviceTest, EveryStateSetBeforeALostDeviceIsInForceAfterTheReset) {
    Device->SetAlphaRef(9);
    Device->SetBlending(bIntense);
    Device->SetTextureState(1, tsModulateConstant);
    Device->SetCullMode(cmCCW);
    TGSimpleTexture Texture;
    Texture.SetWidth(16);
    Texture.SetHeight(16);
    Texture.GetD3DTexture();
    const std::int64_t UsageBefore = Device->GetMemoryUsage();
    ASSERT_GT(UsageBefore, 0);

    // While the device stays lost, BeginScene fails and no reset is tried; the reset count stays
    // at the 1 left by initialisation.
    Backend->SetCooperativeLevel(rrDeviceLost);
    EXPECT_FALSE(Device->BeginScene());
    EXPECT_EQ(Backend->GetResetCount(), 1) << "a lost device waits";
    Backend->SetCooperativeLevel(rrDeviceNotReset);
    // Once a reset is possible, the reset runs, and that frame is still refused.
    EXPECT_FALSE(Device->BeginScene()) << "the frame of the reset is skipped";
    EXPECT_EQ(Backend->GetResetCount(), 2);
    // The recording backend forgot every state in its reset: these values came back.
    EXPECT_EQ(Backend->GetRenderState(rsAlphaRef), 9u);
    EXPECT_EQ(Backend->GetRenderState(rsSrcBlend), std::uint32_t(bfSrcAlpha));
    EXPECT_EQ(Backend->GetRenderState(rsDestBlend), std::uint32_t(bfOne));
    EXPECT_EQ(Backend->GetRenderState(rsCullMode), 3u);
    EXPECT_EQ(Backend->GetTextureStageState(1, tssColorArg2), std::uint32_t(tarTFactor));
    EXPECT_EQ(Backend->GetTransform(ttProjection), MatOrtho(0, 0, 800, 600, 0, 1));
    // Default-pool objects were dropped, and their budget with them.
    EXPECT_FALSE(Texture.HasD3DTexture());
    // Memory usage falls by exactly the dropped texture's size, and the other accounting stays as
    // it was.
    EXPECT_EQ(Device->GetMemoryUsage(), UsageBefore - Texture.GetTextureSize());
    EXPECT_TRUE(Device->BeginScene());
    EXPECT_FALSE(Device->GetDeviceLost());
}

// The reset keeps reporting a lost device, so the device sleeps once per retry, CMaxResetRetries
// times in all, and then gives up until a later frame.
TEST_F(TDeviceTest, ADeviceThatStaysLostInItsResetIsLeftForALaterFrame) {
    Backend->SetCooperativeLevel(rrDeviceNotReset);
    Backend->SetResetRestoresDevice(false);
    Backend->FailNext("Reset", -1, rrDeviceLost);
    EXPECT_FALSE(Device->BeginScene());
    EXPECT_TRUE(Device->GetDeviceLost());
    EXPECT_EQ(Clock.GetSleepCount(), TGGraphicsDevice::CMaxResetRetries);

    Backend->FailNext("Reset", 0, rrOK);
    Backend->SetResetRestoresDevice(true);
    // When the reset works, the device counts as no longer lost, but BeginScene in that frame
    // still returns false; only the following frame opens.
    EXPECT_FALSE(Device->BeginScene());
    EXPECT_FALSE(Device->GetDeviceLost());
    EXPECT_TRUE(Device->BeginScene());

    // A windowed reset is tried once more before it counts as failed.
    Backend->FailNext("Reset", 1, rrInvalidCall);
    EXPECT_EQ(ErrorOf([&] { Device->Reset(); }), "");
    Backend->FailNext("Reset", 2, rrInvalidCall);
    EXPECT_EQ(ErrorOf([&] { Device->Reset(); }), "D3DERR_INVALIDCALL");
}

// The second BeginScene adds no backend call, so the log holds one BeginScene. A lost device
// during Present only marks the device lost, while any other failure throws.
TEST_F(TDeviceTest, PresentAndEndSceneHandleTheDeviceLikeTheFrameNeeds) {
    EXPECT_TRUE(Device->BeginScene());
    EXPECT_TRUE(Device->BeginScene()) << "an open scene stays open";
    Device->EndScene();
    Device->Present();
    EXPECT_EQ(Backend->GetLog(), (std::vector<std::string>{"BeginScene", "EndScene", "Present"}));

    Backend->FailNext("Present", 1, rrDeviceLost);
    Device->Present();
    EXPECT_TRUE(Device->GetDeviceLost());
    Backend->FailNext("Present", 1, rrOutOfMemory);
    EXPECT_EQ(ErrorOf([&] { Device->Present(); }), "E_OUTOFMEMORY");
}

// The first EndScene starts the count. Nine frames of 37 ms make 333 ms, which is not more than a
// third of a second, so FPS stays 0. One more millisecond gives 334 ms over 10 frames, so FPS
// becomes 10 / 0.334, about 29.94.
TEST_F(TDeviceTest, FramesPerSecondAreRecountedOnlyAfterMoreThanAThirdOfASecond) {
    Device->BeginScene();
    Device->EndScene(); // starts the count
    for (int I = 0; I < 9; ++I) {
        Clock.AdvanceMs(37);
        Device->BeginScene();
        Device->EndScene();
    }
    EXPECT_EQ(Device->GetFPS(), 0) << "333 ms have passed, not more";
    Clock.AdvanceMs(1);
    Device->BeginScene();
    Device->EndScene();
    EXPECT_NEAR(Device->GetFPS(), 10 / 0.334, 0.01);
}

// Only the stage 0 texture group is saved. Popping restores stage 0 and sends one colour-op call
// for it, while the later changes to stage 1 and to the alpha reference survive and nothing is
// re-sent for them.
TEST_F(TDeviceTest, APushedGroupComesBackAndOtherGroupsKeepTheirChanges) {
    Device->SetTextureState(0, tsModulate);
    Device->PushState(bTexture0);
    Device->SetTextureState(0, tsDiffuse);
    Device->SetTextureState(1, tsModulate);
    Device->SetAlphaRef(50);
    Backend->ClearLog();
    Device->PopState();
    EXPECT_EQ(Device->GetTextureState(0), tsModulate);
    EXPECT_EQ(Device->GetTextureState(1), tsModulate);
    EXPECT_EQ(Device->GetAlphaRef(), 50);
    EXPECT_EQ(Backend->CountCalls("SetTextureStageState(0,tssColorOp,4)"), 1);
    EXPECT_EQ(Backend->CountCalls("SetTextureStageState(1"), 0);
    EXPECT_EQ(Backend->CountCalls("SetTexture("), 0) << "an unchanged texture is not sent again";
}

// CMaxStateStack is 50 here. The 51st push throws, the depth stays at 50, and a pop on the empty
// stack also throws.
TEST_F(TDeviceTest, TheStackHoldsFiftyStates) {
    for (int I = 0; I < TGGraphicsDevice::CMaxStateStack; ++I)
        Device->PushState(bOther);
    EXPECT_EQ(ErrorOf([&] { Device->PushState(bOther); }), "Stack overflow");
    EXPECT_EQ(Device->GetStateStackSize(), 50);
    for (int I = 0; I < 50; ++I)
        Device->PopState();
    EXPECT_EQ(ErrorOf([&] { Device->PopState(); }), "Stack empty");
}

// bMatrix saves only the current matrix, which is world, so the view change outlives the pop.
// bMatrices saves all three matrices and the current matrix type, so both are restored.
TEST_F(TDeviceTest, MatricesArePushedAsTheCurrentOneOrAllThree) {
    const TGMatrix World = MatTranslation(5, 6, 0), View = MatScaling(2, 2, 1);
    Device->SetMatrixByType(mWorld, World);
    Device->SetMatrixByType(mView, View);
    Device->PushState(bMatrix);
    Device->MultiplyRight(MatScaling(3, 3, 1));
    Device->SetMatrixByType(mView, MatIdentity());
    Device->PopState();
    EXPECT_EQ(Device->GetMatrixByType(mWorld), World);
    EXPECT_EQ(Device->GetMatrixByType(mView), MatIdentity());

    Device->SetMatrixByType(mView, View);
    Device->PushState(bMatrices);
    Device->SetMatrixType(mView);
    Device->LoadIdentity();
    Device->SetMatrixByType(mWorld, MatIdentity());
    Device->PopState();
    EXPECT_EQ(Device->GetMatrixType(), mWorld);
    EXPECT_EQ(Device->GetMatrixByType(mWorld), World);
    EXPECT_EQ(Device->GetMatrixByType(mView), View);
}

// Buffers outside system memory accept only write-only locks, and system-memory buffers also allow
// reads. For each lock that succeeds, the test checks that a second lock, a resize while locked
// and a double unlock are all refused.
TEST_F(TDeviceTest, BuffersRefuseLocksTheirMemoryCannotServe) {
    struct TCase {
        const char* Name;
        bool Index;
        bool SysMem;
        TGLockMode Mode;
        const char* Error;
    };
    const TCase Cases[] = {
        {"vertex read-only", false, false, lmReadOnly, "Vertex buffer invalid access mode"},
        {"vertex read-write", false, false, lmReadWrite, "Vertex buffer invalid access mode"},
        {"vertex write-only", false, false, lmWriteOnly, ""},
        {"vertex sysmem read-only", false, true, lmReadOnly, ""},
        {"index read-only", true, false, lmReadOnly, "Index buffer invalid access mode"},
        {"index sysmem read-write", true, true, lmReadWrite, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGVertexBuffer Vertices(nullptr, CFVFDiffuse, 4);
        TGIndexBuffer Indices;
        Indices.SetLength(6);
        Vertices.SetIsSysMem(Case.SysMem);
        Indices.SetIsSysMem(Case.SysMem);
        auto Lock = [&] {
            Case.Index ? (void)Indices.Lock(0, Case.Mode) : (void)Vertices.Lock(0, Case.Mode);
        };
        EXPECT_EQ(ErrorOf(Lock), Case.Error);
        // An empty message means the lock was expected to succeed. Only those cases go on to check
        // behaviour while locked.
        if (*Case.Error) continue;
        EXPECT_EQ(ErrorOf(Lock),
                  Case.Index ? "Index buffer is already locked" : "Vertex buffer is already locked");
        if (Case.Index) {
            EXPECT_NE(ErrorOf([&] { Indices.SetLength(12); }), "");
            Indices.Unlock();
            EXPECT_NE(ErrorOf([&] { Indices.Unlock(); }), "");
        } else {
            EXPECT_NE(ErrorOf([&] { Vertices.SetStride(20); }), "");
            Vertices.Unlock();
            EXPECT_NE(ErrorOf([&] { Vertices.Unlock(); }), "");
        }
    }
    // A two-vertex buffer cannot be locked at vertex 3. Its stride is 12, three floats for XYZ.
    TGVertexBuffer Small(nullptr, CFVFXYZ, 2);
    EXPECT_NE(ErrorOf([&] { Small.Lock(3, lmWriteOnly); }), "") << "a lock beyond the buffer's end";
    EXPECT_EQ(Small.GetStride(), 12);
}

// The shared index buffer grows in steps of 256. A request for 1 gives 256, a request for 256
// reuses that buffer, and a request for 257 gives 512. The shared vertex buffer is kept per
// format: the same format with another stride is refused, and a larger count grows the buffer to
// exactly that count.
TEST_F(TDeviceTest, CommonBuffersGrowAndAreShared) {
    TGIndexBuffer* Indices = Device->CommonIndexBuffer(1);
    EXPECT_EQ(Indices->GetLength(), 256);
    EXPECT_EQ(Device->CommonIndexBuffer(256), Indices);
    EXPECT_EQ(Device->CommonIndexBuffer(257)->GetLength(), 512);

    TGVertexBuffer* Vertices = Device->CommonVertexBuffer(CFVFDiffuse, 10, 16);
    EXPECT_EQ(Device->CommonVertexBuffer(CFVFDiffuse, 4, 16), Vertices);
    EXPECT_NE(ErrorOf([&] { Device->CommonVertexBuffer(CFVFDiffuse, 4, 20); }), "");
    TGVertexBuffer* Grown = Device->CommonVertexBuffer(CFVFDiffuse, 20, 16);
    EXPECT_EQ(Grown->GetLength(), 20);
    EXPECT_NE(Device->CommonVertexBuffer(CFVFTex, 4, 20), Grown);
}

// Two copies of the full state are pushed, so the freed objects are referenced by the live state
// and by both stack entries.
TEST_F(TDeviceTest, ADestroyedObjectLeavesTheDeviceAndEverySavedState) {
    auto* Buffer = new TGVertexBuffer(nullptr, CFVFXYZ, 3);
    auto* Indices = TGIndexBuffer::CreateEx(nullptr, 3);
    auto* Texture = new TGManagedTexture();
    Texture->Load(*SolidBitmap(8, 8, clWhite));
    auto* Target = new TGSimpleTexture();
    Target->SetWidth(32);
    Target->SetHeight(32);
    Target->SetRenderTarget(true);
    Device->SetVertexBuffer(Buffer);
    Device->SetIndexBuffer(Indices);
    Device->SetTexture(0, Texture);
    Device->SetRenderTarget(Target);
    Device->PushState(CAllDeviceStates);
    Device->PushState(CAllDeviceStates);

    TGObject::Free(Buffer);
    TGObject::Free(Indices);
    TGObject::Free(Texture);
    TGObject::Free(Target);
    EXPECT_EQ(Device->GetVertexBuffer(), nullptr);
    EXPECT_EQ(Device->GetIndexBuffer(), nullptr);
    EXPECT_EQ(Device->GetTexture(0), nullptr);
    EXPECT_EQ(Device->GetRenderTarget(), nullptr);
    for (int I = 0; I < 2; ++I) {
        const TGDeviceState* Saved = Device->GetStackState(I);
        EXPECT_EQ(Saved->GetVertexBuffer(), nullptr);
        EXPECT_EQ(Saved->GetIndexBuffer(), nullptr);
        EXPECT_EQ(Saved->GetTexture(0), nullptr);
        EXPECT_EQ(Saved->GetRenderTarget(), nullptr);
    }
    EXPECT_EQ(Backend->GetLiveBuffers(), 0);
    Backend->ClearLog();
    // Popping must not bind the freed texture or stream again, because every saved reference was
    // already cleared.
    Device->PopState();
    Device->PopState();
    EXPECT_EQ(Backend->CountCalls("SetTexture(0,T"), 0) << Backend->GetLogText();
    EXPECT_EQ(Backend->CountCalls("SetStreamSource(B"), 0);
}

// Clean(1) evicts the single atlas page. Textures drawn from it must vanish from the current
// state, from the saved state and from the backend binding.
TEST_F(TDeviceTest, AnEvictedAtlasPageLeavesTheStatesOfTheTexturesDrawnFromIt) {
    TGManagedTexture Texture;
    Texture.Load(*SolidBitmap(10, 20, clWhite));
    Device->SetTexture(1, &Texture);
    Device->PushState(bTextures);
    ASSERT_EQ(Device->GetManagedTexturesStorage()->GetItems().size(), 1u);
    Device->GetManagedTexturesStorage()->Clean(1);
    EXPECT_EQ(Device->GetTexture(1), nullptr);
    EXPECT_EQ(Device->GetStackState(0)->GetTexture(1), nullptr);
    EXPECT_EQ(Backend->GetTexture(1), nullptr) << "the backend must not keep the freed page bound";
    Device->PopState();
    // Setting the texture again places it on a new page and binds that.
    Backend->ClearLog();
    Device->SetTexture(1, &Texture);
    EXPECT_EQ(Backend->CountCalls("SetTexture(1,T"), 1);
}

// The line draw fails inside DrawPrimitive. The check after it is that the temporary state pushed
// by the helper was popped and the caller's buffer and texture state are back.
TEST_F(TDeviceTest, AFailingDrawLeavesTheStackAsItWas) {
    TGVertexBuffer Previous(nullptr, CFVFDiffuse, 3);
    Device->SetVertexBuffer(&Previous);
    Device->SetTextureState(0, tsModulate);
    Backend->FailNext("DrawPrimitive", 1, rrInvalidCall);
    EXPECT_EQ(ErrorOf([&] { Device->DrawLine(0, 0, 10, 10, clWhite); }), "D3DERR_INVALIDCALL");
    EXPECT_EQ(Device->GetStateStackSize(), 0);
    EXPECT_EQ(Device->GetVertexBuffer(), &Previous);
    EXPECT_EQ(Device->GetTextureState(0), tsModulate);

    Backend->ClearLog();
    Device->SetMaterialDiffuse(TGColor(0xFF808080));
    // Rect colour 0x80FFFFFF times material diffuse 0xFF808080 gives the constant colour
    // 0x80808080.
    Device->DrawRect(1, 2, 3, 4, TGColor(0x80FFFFFF));
    EXPECT_EQ(Device->GetConstantColor(), TGColor(0x80808080));
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive(5,0,2)"), 1);
    Device->DrawFrame(1, 2, 3, 4, clWhite);
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive(2,0,1)"), 4);
    // These totals count only the rect (2 polygons, 1 call) and the four frame edges (4 polygons,
    // 4 calls).
    EXPECT_EQ(Device->GetPolyCount(), 2 + 4);
    EXPECT_EQ(Device->GetDrawCalls(), 5);
    EXPECT_EQ(Device->GetVertexBuffer(), &Previous);
}

// With a vertex count of 0, the draw spans all 12 vertices. Starting at triangle 2 sets the start
// index to 6, and 3 triangles are drawn. The second call keeps its own range: from vertex 4, 3
// vertices, index 0, one triangle.
TEST_F(TDeviceTest, IndexedDrawsSpanTheWholeBufferByDefault) {
    TGVertexBuffer Vertices(nullptr, CFVFDiffuse, 12);
    Device->SetVertexBuffer(&Vertices);
    Device->DrawIndexedTriangleList(2, 3, 0, 0);
    Device->DrawIndexedTriangleList(0, 1, 4, 3);
    EXPECT_EQ(Backend->CountCalls("DrawIndexedPrimitive(4,0,12,6,3)"), 1);
    EXPECT_EQ(Backend->CountCalls("DrawIndexedPrimitive(4,4,3,0,1)"), 1);
}

// screenshot0000.jpg already exists, so the next free number, 0001, is used. The debug-output hook
// is swapped in only around the call to collect the log line, and the previous hook is put back
// afterwards.
TEST_F(TDeviceTest, ScreenshotsTakeTheFirstFreeNumberAndShowTheFrameJustDrawn) {
    TTempFolder Folder;
    std::vector<std::string> Log;
    const TGODSHook PreviousHook = SetODSHook([&](std::string_view Line) { Log.emplace_back(Line); });

    Folder.Put("screenshot0000.jpg", "taken");
    Device->BeginScene();
    Device->Erase(TGColor(0xFF3060C0));
    Device->EndScene();
    const std::string Written = Device->MakeScreenshot(Folder.Path());
    SetODSHook(PreviousHook);

    EXPECT_EQ(Written, Folder.Path() + "/screenshot0001.jpg");
    EXPECT_EQ(Log, std::vector<std::string>{"Saved screenshot " + Written});
    TGBitmap Shot;
    Shot.LoadFromFile(Folder.Path() + "/screenshot0001.jpg");
    EXPECT_EQ(Shot.GetWidth(), 800);
    EXPECT_EQ(Shot.GetHeight(), 600);
    const TGColor Pixel = Shot.GetPixel(400, 300);
    // JPEG compression is lossy, so each channel is compared within 2.
    EXPECT_NEAR(Pixel.R, 0x30, 2);
    EXPECT_NEAR(Pixel.G, 0x60, 2);
    EXPECT_NEAR(Pixel.B, 0xC0, 2);
}

// PNG is lossless, so the first file must match the erase colour exactly at both corners.
TEST_F(TDeviceTest, TheLastFrameIsSavedByItsExtensionAndFailuresNameTheFile) {
    TTempFolder Folder;
    Device->Erase(TGColor(0xFF102030));
    Device->SaveLastFrame(Folder.Path() + "/frame.png");
    TGBitmap Frame;
    Frame.LoadFromFile(Folder.Path() + "/frame.png");
    EXPECT_EQ(Frame.GetPixel(0, 0), TGColor(0xFF102030));
    EXPECT_EQ(Frame.GetPixel(799, 599), TGColor(0xFF102030));

    // JPEG by the extension, in any case: the file starts as a JPEG does and decodes to the frame.
    struct Case {
        const char* Name;
        const char* Signature;
    } Cases[] = {{"shot.jpg", "\xFF\xD8\xFF"}, {"Shot.JPEG", "\xFF\xD8\xFF"}, {"again.PNG", "\x89PNG"}};
    for (const Case& C : Cases) {
        const std::string File = Folder.Path() + "/" + C.Name;
        Device->SaveLastFrame(File);
        EXPECT_EQ(ReadFile(File).substr(0, std::strlen(C.Signature)), C.Signature) << C.Name;
        TGBitmap Decoded;
        Decoded.LoadFromFile(File);
        ASSERT_EQ(Decoded.GetWidth(), 800) << C.Name;
        ASSERT_EQ(Decoded.GetHeight(), 600) << C.Name;
        const TGColor Pixel = Decoded.GetPixel(400, 300);
        EXPECT_NEAR(Pixel.R, 0x10, 2) << C.Name;
        EXPECT_NEAR(Pixel.G, 0x20, 2) << C.Name;
        EXPECT_NEAR(Pixel.B, 0x30, 2) << C.Name;
    }

    // A failed read-back must throw an error that names the target file and must write no file.
    Backend->FailNext("ReadBackBuffer", 1, rrDeviceLost);
    const std::string Error = ErrorOf([&] { Device->SaveLastFrame(Folder.Path() + "/lost.png"); });
    EXPECT_NE(Error.find("lost.png"), std::string::npos) << Error;
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/lost.png"));
}

// The device starts windowed, so asking for windowed again causes no reset and the count stays at
// the initial 1.
TEST_F(TDeviceTest, FullScreenNeedsABackendThatCanShowIt) {
    Device->SetFullScreen(false);
    EXPECT_EQ(Backend->GetResetCount(), 1) << "the same mode does nothing";
    Device->SetFullScreen(true);
    EXPECT_TRUE(Device->IsFullScreen());
    EXPECT_FALSE(Backend->GetParameters().Windowed);
    Device->SwitchDisplayModes();
    EXPECT_TRUE(Backend->GetParameters().Windowed);

    // While AllowSwitchDisplayModes is false, the switch is blocked and the device stays windowed.
    AllowSwitchDisplayModes = false;
    Device->SwitchDisplayModes();
    AllowSwitchDisplayModes = true;
    EXPECT_FALSE(Device->IsFullScreen());

    // The fixture's device is dropped first, because only one device may exist at a time.
    Device.reset();
    auto Recording = std::make_unique<TGRecordingRenderBackend>();
    Recording->SetCanFullScreen(false);
    Device.reset(new TGGraphicsDevice());
    Device->InitializeWithBackend(640, 480, std::move(Recording));
    Device->SwitchDisplayModes();
    EXPECT_FALSE(Device->IsFullScreen());
}

// A second device is refused while the fixture's device lives. The null backend is then tried on a
// fresh device once the fixture's device is gone.
TEST_F(TDeviceTest, DevicesAreSingleAndNeedABackend) {
    EXPECT_NE(ErrorOf([] { TGGraphicsDevice Second; }), "");
    Device.reset();
    TGGraphicsDevice Fresh;
    try {
        Fresh.InitializeWithBackend(800, 600, nullptr);
        ADD_FAILURE() << "no backend must be refused";
    } catch (const EGraphicsDevice& E) {
        EXPECT_EQ(E.Message(), "No compatible display devices found.");
        EXPECT_EQ(E.GetTag(), 1);
    }
}

TEST_F(TDeviceTest, TheFrameSinkViewportIsTheDeviceViewport) {
    IGFrameSink& Sink = *Device;
    EXPECT_EQ(Sink.GetViewport(), Rect(0, 0, 800, 600));
    // The rectangle from 10,20 to 110,220 reaches the backend as an origin with a size of 100 by
    // 200.
    Sink.SetViewport(Rect(10, 20, 110, 220));
    EXPECT_EQ(Device->TGDeviceState::GetViewport().Height(), 200);
    EXPECT_EQ(Backend->GetLog(), std::vector<std::string>{"SetViewport(10,20,100,200)"});
}

// Sizes add up from the parts: position 12 bytes, diffuse 4, normal 12, each texture coordinate
// pair 8. So Diffuse+Normal+Tex gives 12+4+12+8 = 36, and six texture pairs give 12+4+48 = 64. An
// unknown code gives 0.
TEST(TGVertexFormatTest, SizesFollowTheFormatCodes) {
    const std::pair<std::uint32_t, int> Cases[] = {
        {CFVFXYZ, 12},
        {CFVFDiffuse, 16},
        {CFVFTex, 20},
        {CFVFNorm, 24},
        {CFVFDiffuseTex, 24},
        {CFVFNormTex, 32},
        {CFVFDiffuseNormTex, 36},
        {CFVFDiffuseTex6, 64},
        {0x999, 0},
    };
    for (auto [FVF, Size] : Cases)
        EXPECT_EQ(VertexSize(FVF), Size) << FVF;
    EXPECT_EQ(CFVFDiffuseNormTex, 338u);
    EXPECT_EQ(CFVFDiffuseTex6, 1602u);
}

} // namespace
