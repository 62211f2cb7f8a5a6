/*
 * Wraps GL framebuffer objects whose functions are looked up at run time. Every operation goes
 * through entryPoints(), a table filled once and shared by all Framebuffer objects. create()
 * builds the object and leaves the window bound when it has built one, so the caller still calls
 * bind() before drawing and bindWindow() afterwards. Zero handles and a zero size mean that
 * nothing is held.
 */
#include "textures/framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "platform/window.h"

namespace {

struct FramebufferEntryPoints {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    // All or nothing: create() and largestFramebufferEdge() treat a partly filled table as no
    // support.
    bool complete() const {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer &&
               framebufferRenderbuffer && checkFramebufferStatus && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage;
    }
};

template <typename Function>
void load(Function& function, const char* name) {
    function = reinterpret_cast<Function>(platform::glProcAddress(name));
    if (!function) {
        // The EXT names of older drivers, same signatures.
        std::string ext = std::string(name) + "EXT";
        function = reinterpret_cast<Function>(platform::glProcAddress(ext.c_str()));
    }
}

// Loaded once, on the first use with a current context.
const FramebufferEntryPoints& entryPoints() {
    // A name not found on the first call stays null for the rest of the run.
    static const FramebufferEntryPoints points = [] {
        FramebufferEntryPoints p;
        load(p.genFramebuffers, "glGenFramebuffers");
        load(p.deleteFramebuffers, "glDeleteFramebuffers");
        load(p.bindFramebuffer, "glBindFramebuffer");
        load(p.framebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(p.checkFramebufferStatus, "glCheckFramebufferStatus");
        load(p.genRenderbuffers, "glGenRenderbuffers");
        load(p.deleteRenderbuffers, "glDeleteRenderbuffers");
        load(p.bindRenderbuffer, "glBindRenderbuffer");
        load(p.renderbufferStorage, "glRenderbufferStorage");
        return p;
    }();
    return points;
}

}  // namespace

bool Framebuffer::create(int width, int height) {
    const FramebufferEntryPoints& gl = entryPoints();
    // The same size keeps the existing object, its contents and the current binding.
    if (framebuffer_ && width == width_ && height == height_) return true;
    release();
    if (!gl.complete() || width <= 0 || height <= 0) return false;
    gl.genFramebuffers(1, &framebuffer_);
    gl.genRenderbuffers(1, &colour_);
    gl.genRenderbuffers(1, &depthStencil_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colour_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // Depth and stencil share one packed renderbuffer, attached at both points.
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               depthStencil_);
    // A size above the driver's limit gets no storage, which shows up here as an incomplete
    // framebuffer.
    bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    bindWindow();
    if (!complete) {
        release();
        return false;
    }
    // Recorded only on success; after a failure release() has left both at 0.
    width_ = width;
    height_ = height;
    return true;
}

void Framebuffer::bind() const {
    entryPoints().bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Colour attachments are valid targets only while a framebuffer object is bound, so the bind
    // comes first.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void Framebuffer::bindWindow() {
    const FramebufferEntryPoints& gl = entryPoints();
    // Without this function no other framebuffer can have been bound, so the window is already the
    // target.
    if (!gl.bindFramebuffer) return;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void Framebuffer::release() {
    const FramebufferEntryPoints& gl = entryPoints();
    // A handle is non-zero only after create() found the table complete, so these checks also
    // guard the function pointers, and releasing twice or before any create() deletes nothing.
    if (framebuffer_) gl.deleteFramebuffers(1, &framebuffer_);
    if (colour_) gl.deleteRenderbuffers(1, &colour_);
    if (depthStencil_) gl.deleteRenderbuffers(1, &depthStencil_);
    framebuffer_ = colour_ = depthStencil_ = 0;
    width_ = height_ = 0;
}

int largestFramebufferEdge() {
    // Checked first because the limit queried below exists only along with framebuffer objects.
    if (!entryPoints().complete()) return 0;
    GLint edge = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &edge);
    return edge;
}
