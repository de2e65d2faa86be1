#pragma once
// An offscreen OpenGL 3.3 core context through EGL, without any display server: Mesa's
// surfaceless platform (llvmpipe when there is no GPU), or the default display with a tiny
// pbuffer where the surfaceless platform is missing. Everything is drawn into framebuffer
// objects, so the context needs no surface of its own.

#include "UGGLContext.h"

class TGEGLContext : public IGGLContext {
public:
    // Creates the context and makes it current. Raises the engine error "OpenGL 3.3 is not
    // available: <reason>" when EGL or a 3.3 core context cannot be had.
    TGEGLContext();
    ~TGEGLContext() override;
    TGEGLContext(const TGEGLContext&) = delete;
    TGEGLContext& operator=(const TGEGLContext&) = delete;

    void MakeCurrent() override;
    bool IsOnScreen() const override { return false; }
    TGPoint GetDrawableSize() const override { return {}; }
    void SwapBuffers() override {}
    void SetSwapInterval(int Interval) override { (void)Interval; }

private:
    void Release();

    void* FDisplay = nullptr;
    void* FContext = nullptr;
    void* FSurface = nullptr; // the pbuffer, only without surfaceless contexts
};
