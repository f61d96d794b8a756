#include "platform/gl/GLEntryPoints.h"

#include "platform/library/SharedLibrary.h"

namespace VQ::Platform {

namespace {

// The entry points of one attempt, set into GLEntryPoints only once all of them are found.
struct Resolved {
#define VQ_GL_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    VQ_OPENGL_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
    VQ_GLU_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
    VQ_EGL_ENTRY_POINTS(VQ_GL_ENTRY_POINT)
#undef VQ_GL_ENTRY_POINT
};

struct Library {
    const char* name;
    void* handle;
};

// Sets the slot and answers true when the library exports the name; the first miss is the reason.
template <typename Function>
bool Find(const Library& library, const char* name, Function& slot, std::string& error)
{
    slot = reinterpret_cast<Function>(FindLibrarySymbol(library.handle, name));
    if (slot == nullptr && error.empty())
        error = std::string(name) + " is missing from " + library.name;
    return slot != nullptr;
}

} // namespace

bool detail::ResolveGLEntryPoints(const GLLibraryNames& names, std::string& error)
{
    error.clear();
    const Library libraries[] = {{names.openGL, LoadSharedLibrary(names.openGL)},
                                 {names.glu, LoadSharedLibrary(names.glu)},
                                 {names.egl, LoadSharedLibrary(names.egl)}};
    for (const Library& library : libraries)
        if (library.handle == nullptr && error.empty())
            error = std::string(library.name) + " could not be loaded";

    Resolved resolved;
    bool found = error.empty();
    if (found) {
        const Library& openGL = libraries[0];
        const Library& glu = libraries[1];
        const Library& egl = libraries[2];
#define VQ_GL_FIND_OPENGL(name) found &= Find(openGL, #name, resolved.name, error);
#define VQ_GL_FIND_GLU(name) found &= Find(glu, #name, resolved.name, error);
#define VQ_GL_FIND_EGL(name) found &= Find(egl, #name, resolved.name, error);
        VQ_OPENGL_ENTRY_POINTS(VQ_GL_FIND_OPENGL)
        VQ_GLU_ENTRY_POINTS(VQ_GL_FIND_GLU)
        VQ_EGL_ENTRY_POINTS(VQ_GL_FIND_EGL)
#undef VQ_GL_FIND_OPENGL
#undef VQ_GL_FIND_GLU
#undef VQ_GL_FIND_EGL
    }
    if (!found) {
        for (const Library& library : libraries)
            (void)UnloadSharedLibrary(library.handle);
        return false;
    }
    // The libraries stay loaded for the process: the pointers lead into them.
#define VQ_GL_SET(name) GLEntryPoints::name = resolved.name;
    VQ_OPENGL_ENTRY_POINTS(VQ_GL_SET)
    VQ_GLU_ENTRY_POINTS(VQ_GL_SET)
    VQ_EGL_ENTRY_POINTS(VQ_GL_SET)
#undef VQ_GL_SET
    return true;
}

namespace {

GLLibraryNames& ChosenLibraryNames()
{
    static GLLibraryNames names;
    return names;
}

} // namespace

void detail::UseGLLibraryNames(const GLLibraryNames& names)
{
    ChosenLibraryNames() = names;
}

bool LoadGLEntryPoints(std::string* error)
{
    // A function-local static is made once, and other threads wait for it: the one attempt.
    static const std::string failure = [] {
        std::string reason;
        (void)detail::ResolveGLEntryPoints(ChosenLibraryNames(), reason);
        return reason;
    }();
    if (error != nullptr)
        *error = failure;
    return failure.empty();
}

} // namespace VQ::Platform
