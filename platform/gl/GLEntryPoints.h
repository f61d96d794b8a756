// The OpenGL, GLU and EGL entry points the OpenGL back end calls, resolved from their libraries when
// the first GL context or OpenGL renderer is made, so that a program drawing with Cairo never loads
// them. Code that calls GL says `using namespace Platform::GLEntryPoints;` in its namespace: its calls
// then reach these pointers and keep the libraries' own names. The program does not link the
// libraries, so a call to a function missing from the lists below fails to link.
#pragma once

// The types of the entry points beyond OpenGL 1.1 come from their prototypes, which only the first
// inclusion of the GL headers declares: this header goes before any other that includes them.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>

// Each library's entry points, as X(name).
#define VQ_OPENGL_ENTRY_POINTS(X)                                                                              \
    X(glAlphaFunc) X(glBegin) X(glBindFramebuffer) X(glBindTexture) X(glBlendFunc) X(glCallList)               \
    X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glColor4f) X(glCopyPixels) X(glCopyTexImage2D)    \
    X(glDeleteFramebuffers) X(glDeleteLists) X(glDeleteTextures) X(glDisable) X(glDisableClientState)          \
    X(glDrawArrays) X(glDrawBuffer) X(glEnable) X(glEnableClientState) X(glEnd) X(glEndList) X(glFlush)        \
    X(glFramebufferTexture2D) X(glGenFramebuffers) X(glGenLists) X(glGenTextures) X(glGetError)                \
    X(glGetIntegerv) X(glGetTexLevelParameteriv) X(glHint) X(glIsFramebuffer) X(glIsTexture) X(glLineWidth)    \
    X(glLoadIdentity) X(glLogicOp) X(glMatrixMode) X(glNewList) X(glOrtho) X(glPixelStorei) X(glPopMatrix)     \
    X(glPushMatrix) X(glReadBuffer) X(glScalef) X(glScissor) X(glShadeModel) X(glTexCoord2d) X(glTexCoord2f)  \
    X(glTexEnvi) X(glTexImage2D) X(glTexParameteri) X(glTexSubImage2D) X(glTranslated) X(glVertex2d)          \
    X(glVertex2f) X(glVertex3dv) X(glVertexPointer) X(glViewport) X(glWindowPos2i)
#define VQ_GLU_ENTRY_POINTS(X)                                                                                 \
    X(gluBuild2DMipmaps) X(gluNewTess) X(gluScaleImage) X(gluTessBeginContour) X(gluTessBeginPolygon)         \
    X(gluTessCallback) X(gluTessEndContour) X(gluTessEndPolygon) X(gluTessNormal) X(gluTessProperty)          \
    X(gluTessVertex)
#define VQ_EGL_ENTRY_POINTS(X)                                                                                 \
    X(eglBindAPI) X(eglChooseConfig) X(eglCreateContext) X(eglDestroyContext) X(eglGetCurrentContext)         \
    X(eglGetCurrentDisplay) X(eglGetCurrentSurface) X(eglGetProcAddress) X(eglInitialize) X(eglMakeCurrent)   \
    X(eglQueryAPI) X(eglQueryString)

namespace VQ::Platform {

// Null until LoadGLEntryPoints succeeds, then the libraries' own functions, typed as their headers
// declare them.
namespace GLEntryPoints {
#define VQ_GL_ENTRY_POINT(name) inline decltype(&::name) name = nullptr;
VQ_OPENGL_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
VQ_GLU_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
VQ_EGL_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
#undef VQ_GL_ENTRY_POINT
} // namespace GLEntryPoints

// The libraries by their sonames: the unversioned names belong to the development packages.
struct GLLibraryNames {
    const char* openGL = "libOpenGL.so.0";
    const char* glu = "libGLU.so.1";
    const char* egl = "libEGL.so.1";
};

// Loads the libraries and resolves every entry point, the first time it is called in the process;
// later and concurrent calls answer that first result. False when a library or an entry point is
// missing, with the reason in error when it is given; the entry points stay null then.
bool LoadGLEntryPoints(std::string* error = nullptr);

namespace detail {
// One attempt with the named libraries: the entry points are set only when every one is found, and
// the libraries are let go of otherwise. Only LoadGLEntryPoints may make an attempt that can succeed,
// as the table is written without a lock; tests try libraries that are missing or lack the entry
// points.
bool ResolveGLEntryPoints(const GLLibraryNames& names, std::string& error);
// The libraries LoadGLEntryPoints opens, for a test process that has its one load fail; only before
// that load.
void UseGLLibraryNames(const GLLibraryNames& names);
} // namespace detail

} // namespace VQ::Platform
