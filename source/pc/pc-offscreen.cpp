// pc-offscreen: surfaceless EGL context and framebuffer object.
#include "ruvo/pc-offscreen.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

// The context, or the reason there is none.
static const char* _Offscreen_MakeContext() {
    // Looked up at run time as an extension entry point. Without it, the reason string is returned
    // and no display is made.
    const auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) return "EGL has no eglGetPlatformDisplayEXT";
    // The surfaceless platform needs no window or native display, so rendering has to go to
    // framebuffer objects.
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return "no surfaceless EGL display (Mesa's libegl-mesa0)";
    // The bound API chooses which kind of context eglCreateContext makes below, here desktop
    // OpenGL.
    if (!eglBindAPI(EGL_OPENGL_API)) return "EGL offers no desktop OpenGL";
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return "no EGL configuration for OpenGL";
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return "cannot create an EGL context";
    // Made current with no surfaces, so drawing only lands in an FBO such as the one
    // Offscreen_CreateFramebuffer builds.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return "cannot make the EGL context current";
    return nullptr;
}

bool Offscreen_CreateContext(const char** problem) {
    const char* reason = _Offscreen_MakeContext();
    // problem is optional. A null reason means the context is current and the call returns true.
    if (problem) *problem = reason;
    return reason == nullptr;
}

// Needs a current GL context. Returns 0 when the attachments do not make a complete framebuffer,
// after deleting both renderbuffers. On success the framebuffer stays bound.
unsigned Offscreen_CreateFramebuffer(int width, int height) {
    GLuint buffers[2], framebuffer = 0;
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, buffers);
        return 0;
    }
    // Both draw and read target the colour attachment, so glReadPixels after drawing reads what
    // was rendered.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return framebuffer;
}
