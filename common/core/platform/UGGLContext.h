#pragma once
// An OpenGL 3.3 core context as the render backend sees it: something to make current, a
// default framebuffer that may or may not be shown, and a swap. The window host supplies one
// over its window; a host without display supplies an offscreen one.

#include "UGMath.h"

class IGGLContext {
public:
    virtual ~IGGLContext() = default;
    // Makes the context current on the calling thread (the main thread).
    virtual void MakeCurrent() = 0;
    // True when the default framebuffer is a window's: presenting draws into it and swaps.
    virtual bool IsOnScreen() const = 0;
    // The size of the default framebuffer in pixels (0 x 0 for an offscreen context).
    virtual TGPoint GetDrawableSize() const = 0;
    virtual void SwapBuffers() = 0;
    // 1 waits for the vertical retrace at each swap, 0 does not; a context that cannot choose
    // ignores it.
    virtual void SetSwapInterval(int Interval) = 0;
};
