/*
 * Makes an offscreen desktop OpenGL 3.3 core context through EGL and makes it current. The
 * constructor prefers Mesa's surfaceless platform display, falls back to the default display, and
 * adds a 1x1 pbuffer only when the context cannot be current without a surface. Any failure throws
 * an Error beginning "OpenGL 3.3 is not available", after Release has undone whatever had been
 * created; the destructor calls the same Release.
 */
#include "UGEGLContext.h"

#include "UGError.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

namespace {

[[noreturn]] void Fail(const std::string& Reason) {
    throw Error(Format("OpenGL 3.3 is not available: %s", Reason.c_str()));
}

// eglGetError reports the last EGL error, so this must be called right after the failing call,
// before any other EGL call.
std::string EGLErrorText(const char* What) {
    return Format("%s failed (EGL error 0x%04X)", What, unsigned(eglGetError()));
}

} // namespace

TGEGLContext::TGEGLContext() {
    try {
        EGLDisplay Display = EGL_NO_DISPLAY;
        bool Surfaceless = false;
        // Client extensions are asked of no display at all.
        if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
            epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
            Display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // The surfaceless path counts only when the platform display was really obtained.
            Surfaceless = Display != EGL_NO_DISPLAY;
        }
        if (Display == EGL_NO_DISPLAY) Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (Display == EGL_NO_DISPLAY) Fail("no EGL display");
        EGLint Major = 0, Minor = 0;
        if (!eglInitialize(Display, &Major, &Minor)) Fail(EGLErrorText("eglInitialize"));
        // Stored just after eglInitialize so that the catch block's Release undoes everything from
        // here on; before this point Release returns at once.
        FDisplay = Display;
        if (!eglBindAPI(EGL_OPENGL_API)) Fail(EGLErrorText("eglBindAPI"));

        // Key/value pairs ending in EGL_NONE: pbuffer-capable, desktop OpenGL, 8 bits each for
        // red, green and blue.
        const EGLint ConfigAttribs[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_NONE};
        EGLConfig Config = nullptr;
        EGLint Count = 0;
        if (!eglChooseConfig(Display, ConfigAttribs, &Config, 1, &Count) || Count < 1)
            Fail("no EGL configuration for desktop OpenGL");

        const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        // EGL_NO_CONTEXT means no objects are shared with another context.
        FContext = eglCreateContext(Display, Config, EGL_NO_CONTEXT, ContextAttribs);
        if (FContext == EGL_NO_CONTEXT) Fail(EGLErrorText("eglCreateContext"));

        // Everything is drawn into framebuffer objects; a surface is only made where a context
        // cannot be current without one.
        if (!Surfaceless || !epoxy_has_egl_extension(Display, "EGL_KHR_surfaceless_context")) {
            const EGLint SurfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            FSurface = eglCreatePbufferSurface(Display, Config, SurfaceAttribs);
            if (FSurface == EGL_NO_SURFACE) Fail(EGLErrorText("eglCreatePbufferSurface"));
        }
        // The context must be current before the check below, because epoxy reads the version of
        // the current context.
        MakeCurrent();
        // epoxy gives the version as major*10+minor, so 33 means 3.3; an OpenGL ES context fails
        // the desktop test even when its number is high enough.
        if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0)
            Fail(
                Format("the context offers version %d.%d", epoxy_gl_version() / 10, epoxy_gl_version() % 10));
    } catch (...) {
        // Undoes the partial set-up, then rethrows the same exception, since the destructor does
        // not run for a constructor that throws.
        Release();
        throw;
    }
}

TGEGLContext::~TGEGLContext() {
    Release();
}

void TGEGLContext::MakeCurrent() {
    // On the surfaceless path FSurface is null, so EGL_NO_SURFACE is used for both drawing and
    // reading.
    const EGLSurface Surface = FSurface ? FSurface : EGL_NO_SURFACE;
    if (!eglMakeCurrent(FDisplay, Surface, Surface, FContext)) Fail(EGLErrorText("eglMakeCurrent"));
}

// Unbinds the context first so that destroying it takes effect at once. The fields are cleared at
// the end, so a second call returns at once.
void TGEGLContext::Release() {
    if (!FDisplay) return;
    eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FSurface) eglDestroySurface(FDisplay, FSurface);
    if (FContext) eglDestroyContext(FDisplay, FContext);
    // The display stays initialised: EGL hands every caller the same display, and terminating
    // it would pull the ground from under another context of this process.
    FSurface = nullptr;
    FContext = nullptr;
    FDisplay = nullptr;
}
