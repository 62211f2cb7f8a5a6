// An off-screen framebuffer object: an RGBA8 colour renderbuffer with a 24/8 depth-stencil
// renderbuffer. Rendering that must not depend on the window (its size, whether it is shown or
// covered) goes here: the back buffer is undefined where the window is hidden or too small.
// Render thread, with the GL context current.
#pragma once
#include <cstdint>

class Framebuffer {
  public:
    Framebuffer() = default;
    ~Framebuffer() { release(); }
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // Makes (or remakes) it width x height; false when the driver has no framebuffer objects
    // or cannot complete one of that size.
    bool create(int width, int height);
    // Draws and reads go to it from now on.
    void bind() const;
    // Draws and reads go back to the window.
    static void bindWindow();
    void release();

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    uint32_t framebuffer_ = 0;
    uint32_t colour_ = 0;
    uint32_t depthStencil_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The largest edge a renderbuffer may have (0 without framebuffer objects).
int largestFramebufferEdge();
