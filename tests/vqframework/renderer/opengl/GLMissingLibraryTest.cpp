// A process whose OpenGL libraries cannot be loaded: the contexts fail, and the renderer says why in
// the application's box and throws, as for its other context failures. A program of its own, since
// the libraries are loaded once per process.
#include "platform/dialogs/Dialogs.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLEntryPoints.h"
#include "tests/vqframework/services/FakeApplicationServices.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/renderer/opengl/GLRenderer.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ {
namespace {

constexpr const char* MissingGLU = "libVQNoSuchGLU.so.1";

class GLMissingLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Platform::GLLibraryNames names;
        names.glu = MissingGLU;
        Platform::detail::UseGLLibraryNames(names);
    }
};

TEST_F(GLMissingLibraryTest, ContextsFailAndTheRendererShowsWhyThenThrows)
{
    Platform::GLContextError error = Platform::GLContextError::None;
    EXPECT_EQ(nullptr, Platform::GLContext::CreateOffscreen(error));
    EXPECT_EQ(Platform::GLContextError::LoadLibraries, error);
    error = Platform::GLContextError::None;
    EXPECT_EQ(nullptr, Platform::GLContext::CreateForWindow(nullptr, error));
    EXPECT_EQ(Platform::GLContextError::LoadLibraries, error);

    test::FakeApplicationServices app;
    EXPECT_THROW((void)LGLRenderer::Create({}, nullptr), Exception<std::runtime_error>);
    ASSERT_EQ(1u, app.messageBoxes.size());
    EXPECT_EQ("OpenGL Error", app.messageBoxes[0].caption);
    const std::string expected =
        std::string("The OpenGL libraries could not be loaded: ") + MissingGLU + " could not be loaded.";
    EXPECT_EQ(0u, app.messageBoxes[0].text.rfind(expected, 0)) << app.messageBoxes[0].text;
    EXPECT_EQ(Platform::MessageBoxIconWarning, app.messageBoxes[0].style);
    EXPECT_EQ(nullptr, Platform::GLEntryPoints::gluNewTess);
}

} // namespace
} // namespace VQ
