// Drawing in normalised device coordinates, as the shadow darkening, the flare glare and lens
// discs, the screen passes and the radiosity weighting do: while an IdentityMatrices lives both
// matrices are identity, so (-1, -1)..(1, 1) covers the viewport; the caller's come back after.
#pragma once
#include <GL/gl.h>

class IdentityMatrices {
  public:
    IdentityMatrices() {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~IdentityMatrices() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    IdentityMatrices(const IdentityMatrices&) = delete;
    IdentityMatrices& operator=(const IdentityMatrices&) = delete;
};

// The whole viewport as one quad at depth 0, clockwise as seen.
inline void drawViewQuad() {
    glBegin(GL_QUADS);
    glVertex3f(-1, 1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(-1, -1, 0);
    glEnd();
}
