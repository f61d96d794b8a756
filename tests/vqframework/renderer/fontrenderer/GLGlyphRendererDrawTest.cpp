/*
 * Tests LGLGlyphRenderer against a real GL implementation. The fixture loads the platform's GL
 * entry points, makes a surfaceless EGL desktop OpenGL context current, and binds a 256 by 64 RGBA
 * framebuffer with a top-down orthographic projection and alpha blending; it skips the test when
 * any of these steps is unavailable. One test adds a glyph to a font's atlas and reads the texture
 * back, and the other draws text through LFreetypeFontRenderer and checks that all ink falls
 * inside the measured box. TearDown releases the framebuffer and the context but keeps the
 * display.
 */
#include "platform/gl/GLEntryPoints.h"
#include "vqframework/renderer/fontrenderer/FreetypeFontRenderer.h"
#include "vqframework/renderer/fontrenderer/GLGlyphRenderer.h"

#include <gtest/gtest.h>

// Makes the GL extension header declare its functions as prototypes, so that calls such as
// glGenFramebuffers can be made directly.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

// Upload and drawing against Mesa's software GL: a surfaceless EGL context of our own drawing into
// a framebuffer object, so no display is needed.
namespace VQ {
namespace {

constexpr int32_t TargetWidth = 256;
constexpr int32_t TargetHeight = 64;

class GLGlyphDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The glyph sink draws through the entry points a context of the platform layer loads; this
        // context is the test's own.
        std::string missing;
        // Skips rather than fails on machines without the libraries, and reports in missing what
        // could not be loaded.
        if (!Platform::LoadGLEntryPoints(&missing))
            GTEST_SKIP() << "the GL libraries cannot be loaded: " << missing;
        m_display = Display();
        if (m_display == EGL_NO_DISPLAY)
            GTEST_SKIP() << "no surfaceless EGL display (Mesa's EGL is not installed)";
        // Asks for a single config that supports pbuffers and desktop OpenGL.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        // eglBindAPI must select desktop OpenGL before the context is created, because EGL
        // otherwise creates OpenGL ES contexts.
        if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(m_display, configAttributes, &config, 1, &configs) ||
            configs < 1)
            GTEST_SKIP() << "EGL offers no desktop OpenGL config";
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
            GTEST_SKIP() << "EGL cannot make a surfaceless OpenGL context current";

        // The colour target is RGBA8 storage of the target's size. The completeness assertion
        // fails the test if the attachment cannot be rendered to.
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, TargetWidth, TargetHeight);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // y grows downward from the top, one unit a pixel, as the renderer sets it up.
        glViewport(0, 0, TargetWidth, TargetHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, TargetWidth, TargetHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Clearing to transparent black means a red value of 0 marks a pixel with no ink. Blending
        // by source alpha lets glyph coverage mix into the target.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Modulate multiplies the white vertex colour by the texture, so an alpha-only atlas draws
        // white with its coverage as alpha.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, 1);
    }

    void TearDown() override
    {
        // Releases GL objects and the context only when SetUp got as far as creating a context.
        if (m_context != EGL_NO_CONTEXT) {
            glDeleteFramebuffers(1, &m_framebuffer);
            glDeleteRenderbuffers(1, &m_colour);
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
    }

    // Top-down rows of the target's red channel.
    static std::vector<unsigned char> ReadRed()
    {
        // glReadPixels returns rows bottom-up, so row y of the result comes from row TargetHeight
        // - 1 - y, and only the first byte of each pixel, red, is kept.
        std::vector<unsigned char> rgba(size_t(TargetWidth) * TargetHeight * 4);
        glReadPixels(0, 0, TargetWidth, TargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<unsigned char> red(size_t(TargetWidth) * TargetHeight);
        for (int32_t y = 0; y < TargetHeight; ++y)
            for (int32_t x = 0; x < TargetWidth; ++x)
                red[size_t(y) * TargetWidth + size_t(x)] = rgba[(size_t(TargetHeight - 1 - y) * TargetWidth + size_t(x)) * 4];
        return red;
    }

    // Initialised once and kept for the process: ending it leaves the driver's blocks unreachable.
    static EGLDisplay Display()
    {
        // The static local runs its initialiser once. A failed lookup or eglInitialize leaves
        // EGL_NO_DISPLAY for every later call, so every later test skips as well.
        static const EGLDisplay display = [] {
            EGLDisplay made = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            return made != EGL_NO_DISPLAY && eglInitialize(made, nullptr, nullptr) ? made : EGL_NO_DISPLAY;
        }();
        return display;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
};

// BeginString on a font not seen before creates its cached atlas, with a texture, an empty dirty
// rectangle and a 512 by 16 image.
TEST_F(GLGlyphDrawTest, DrawingUploadsTheAtlasWholeAndCleansIt)
{
    RCPtr<LGLGlyphRenderer> sink = LGLGlyphRenderer::Create();
    const ConstRCPtr<LFont> font(LFont::GetFont(u"Atlas Draw Sans", 9.0f, 0));
    sink->BeginString(font, LGlyphProcessor::DrawFlags);
    LGLGlyphRenderer::LCachedFont* cached = sink->PeekCachedFont(font->GetUniqueID());
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->HasTexture());
    EXPECT_EQ(cached->GetDirtyRect(), (RectT<float>{}));
    EXPECT_EQ(cached->GetImageWidth(), 512);
    EXPECT_EQ(cached->GetImageHeight(), 16);

    SGlyphInfo glyph;
    glyph.charCode = u'#';
    glyph.box = {0, -4, 3, 0};
    glyph.advance = 4 * 64;
    glyph.glyphIndex = 5;
    // A 3 by 4 glyph that is fully covered, so every texel it uploads is 255. It is unknown to the
    // sink before AddGlyph.
    glyph.image = RCPtr<LPixelBuffer<unsigned char>>(new LPixelBuffer<unsigned char>(3, 4, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 3; ++x)
            *glyph.image->GetPixel(x, y) = 255;
    glyph.penX = 10;
    ASSERT_EQ(sink->FindGlyph(glyph), LGlyphProcessor::GlyphUnknown);
    sink->AddGlyph(glyph);
    EXPECT_EQ(cached->GetDirtyRect(), (RectT<float>{})) << "flag 4 uploads at once";

    // Reads the whole alpha texture back with byte packing, so each row is 512 bytes. The checks
    // place the glyph's block at column 1, row 1: covered at (1, 1) and (3, 4), and empty at (1,
    // 5) below it.
    std::vector<unsigned char> texture(512 * 16);
    glBindTexture(GL_TEXTURE_2D, cached->GetName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texture.data());
    EXPECT_EQ(texture[1 * 512 + 1], 255);
    EXPECT_EQ(texture[4 * 512 + 3], 255);
    EXPECT_EQ(texture[5 * 512 + 1], 0);
    sink->EndString();
}

TEST_F(GLGlyphDrawTest, TextInkLiesInsideTheMeasuredBox)
{
    RCPtr<LGLGlyphRenderer> sink = LGLGlyphRenderer::Create();
    RCPtr<LFreetypeFontRenderer> renderer = LFreetypeFontRenderer::Create(sink, sink);
    const ConstRCPtr<LFont> font(LFont::GetFont(u"Liberation Sans", 16.0f, 0));
    const StringT<char16_t, char> text(u"Ink jog");
    // The measured box is relative to the pen position; the width check makes sure some text was
    // measured at all.
    const RectT<float> measured = renderer->MeasureString(text, font);
    ASSERT_GT(measured.width, 10);

    // Pen y moved down so that the baseline lies at y = 40: the text's top is the font's ascent
    // (0 without a measuring renderer) minus pen y.
    glPushMatrix();
    glTranslatef(20, 40, 0);
    // RenderString is expected to report every character of the string as drawn.
    EXPECT_EQ(renderer->RenderString(text, font, sink, 0, 0, LGlyphProcessor::DrawFlags), text.GetLength());
    // Restoring the matrix keeps the translation from outliving this draw.
    glPopMatrix();
    const std::vector<unsigned char> red = ReadRed();
    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < TargetHeight; ++y)
        for (int32_t x = 0; x < TargetWidth; ++x) {
            if (red[size_t(y) * TargetWidth + size_t(x)] == 0)
                continue;
            // Each inked pixel is tested against the measured box moved by the same (20, 40) as
            // the drawing.
            const float left = 20 + measured.x, top = 40 + measured.y;
            const bool within = x >= left && x < left + measured.width && y >= top && y < top + measured.height;
            (within ? inside : outside) += 1;
        }
    // More than 20 inked pixels inside shows that text was drawn, and none outside shows that the
    // measured box covers all the ink.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace VQ
