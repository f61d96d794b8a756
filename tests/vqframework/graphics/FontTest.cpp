/*
 * Tests how LFont shares fonts and measures them. GetFont returns one shared font for each name,
 * size and style: it folds only ASCII letter case in names, matches sizes exactly, and gives each
 * new identity the next unique id. Ascent, descent and line height come from one lazy call to the
 * application's measurement renderer. The metric tests install a CountingRenderer through
 * FakeApplicationServices, so each measurement is counted and its font recorded. A successful
 * measurement is kept for good, while missing services, a missing renderer or a failed measurement
 * give zeros and are retried on the next query.
 */
#include "vqframework/graphics/Font.h"

#include "tests/vqframework/services/FakeApplicationServices.h"
#include "vqframework/graphics/MeasurementRenderer.h"

#include <gtest/gtest.h>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;

// Fonts live in the process-wide registry for the rest of the run, so a test that needs an
// unmeasured font asks for a family name nobody used before, even when the tests are repeated.
RCPtr<LFont> FreshFont()
{
    // The counter is static, so it keeps climbing across tests and repeated runs in one process,
    // giving "Fresh Face 1", then "Fresh Face 2", and so on.
    static int serial = 0;
    return LFont::GetFont(String::Format(u"Fresh Face %d", ++serial), 10.0f, 0);
}

TEST(FontTest, NamesThatDifferOnlyInCaseShareOneFont)
{
    const RCPtr<LFont> first = LFont::GetFont(u"Arial", 10.0f, 0);
    const RCPtr<LFont> second = LFont::GetFont(u"ARIAL", 10.0f, 0);
    EXPECT_EQ(first, second);
    // The font keeps the spelling it was created with, so the lookup through "ARIAL" still reports
    // "Arial".
    EXPECT_TRUE(first->GetName() == u"Arial");
    // Copy puts the same text in a separate buffer, so the registry has to match on the
    // characters, not on the string's storage.
    EXPECT_EQ(LFont::GetFont(String(u"arial").Copy(), 10.0f, 0), first) << "another buffer, same text";
}

TEST(FontTest, OnlyAsciiLettersAreFoldedInNames)
{
    // U+00C4 and U+00E4 are the upper and lower case of one letter, yet they give two fonts,
    // because folding covers only A to Z.
    EXPECT_NE(LFont::GetFont(u"\u00C4rial", 10.0f, 0), LFont::GetFont(u"\u00E4rial", 10.0f, 0));
}

TEST(FontTest, EachNewIdentityGetsTheNextUniqueID)
{
    const RCPtr<LFont> ten = LFont::GetFont(u"Size Face", 10.0f, 0);
    const RCPtr<LFont> tenAndAHalf = LFont::GetFont(u"Size Face", 10.5f, 0);
    EXPECT_NE(ten, tenAndAHalf);
    EXPECT_GT(ten->GetUniqueID(), 0);
    // The 10.5 font is asked for right after the 10 font, so its id is exactly one higher.
    EXPECT_EQ(tenAndAHalf->GetUniqueID(), ten->GetUniqueID() + 1);
    EXPECT_FLOAT_EQ(tenAndAHalf->GetSize(), 10.5f);

    const RCPtr<LFont> again = LFont::GetFont(u"Size Face", 10.0f, 0);
    EXPECT_EQ(again, ten);
    EXPECT_EQ(again->GetUniqueID(), ten->GetUniqueID()) << "a found font keeps its id";
}

TEST(FontTest, SizesMatchOnlyExactly)
{
    const RCPtr<LFont> font = LFont::GetFont(u"Exact Face", 12.0f, 0);
    // 12.000001f is a different float from 12.0f, and no tolerance is applied, so a new font comes
    // back.
    EXPECT_NE(LFont::GetFont(u"Exact Face", 12.000001f, 0), font);
}

TEST(FontTest, EachStyleIsAFontOfItsOwn)
{
    const RCPtr<LFont> regular = LFont::GetFont(u"Style Face", 9.0f, 0);
    const RCPtr<LFont> bold = LFont::GetFont(u"Style Face", 9.0f, LFont::Bold);
    const RCPtr<LFont> boldItalic = LFont::GetFont(u"Style Face", 9.0f, LFont::Bold | LFont::Italic);
    EXPECT_NE(regular, bold);
    EXPECT_NE(bold, boldItalic);
    // The style reads back as the flag set that was passed in, here Bold | Italic.
    EXPECT_EQ(boldItalic->GetStyle(), 3);
    EXPECT_EQ(LFont::GetFont(u"STYLE FACE", 9.0f, LFont::Bold), bold);
}

TEST(FontTest, NotEqualWhenNameSizeOrStyleDiffers)
{
    const RCPtr<LFont> font = LFont::GetFont(u"Compare Face", 8.0f, 0);
    // The comparison is on the fonts themselves, not on the pointers, and covers name, size and
    // style.
    EXPECT_FALSE(*font != *LFont::GetFont(u"COMPARE FACE", 8.0f, 0)) << "the registry gave the same font";
    EXPECT_TRUE(*font != *LFont::GetFont(u"Compare Face 2", 8.0f, 0));
    EXPECT_TRUE(*font != *LFont::GetFont(u"Compare Face", 8.5f, 0));
    EXPECT_TRUE(*font != *LFont::GetFont(u"Compare Face", 8.0f, LFont::Underline));
}

// Measures every font alike and counts the measurements; a failing one scribbles on its outputs
// first.
class CountingRenderer : public LMeasurementRenderer {
public:
    // The good values keep ascent negative and descent positive, with line height 17 = 13 + 4. The
    // failure values differ from all of them, so a test can tell if any leaked through.
    VQRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override
    {
        ++measurements;
        lastFont = font;
        if (fail) {
            lineHeight = 99;
            ascent = -99;
            descent = 99;
            return E_FAIL;
        }
        lineHeight = 17;
        ascent = -13;
        descent = 4;
        return S_OK;
    }
    // The metric tests never call this, so it returns an empty rectangle.
    RectT<float> MeasureString(const String&, const ConstRCPtr<LFont>&) override { return {}; }

    int measurements = 0;
    bool fail = false;
    ConstRCPtr<LFont> lastFont;
};

class FontMetricsTest : public testing::Test {
protected:
    // The font reaches the renderer through whatever application services exist, and the fake
    // provides them for as long as it lives.
    void SetUp() override { application.measurementRenderer = renderer; }

    test::FakeApplicationServices application;
    // Each test gets its own renderer, so its measurement count starts at zero.
    RCPtr<CountingRenderer> renderer{new CountingRenderer()};
};

TEST_F(FontMetricsTest, AscentMeasuresOnceAndTheOtherMetricsShareTheMeasurement)
{
    const RCPtr<LFont> font = FreshFont();
    // One GetFontMetrics call fills all three metrics at once, so the later getters only read the
    // cache.
    EXPECT_EQ(font->GetAscent(), -13);
    EXPECT_EQ(renderer->measurements, 1);
    EXPECT_EQ(renderer->lastFont, font);
    EXPECT_EQ(font->GetAscent(), -13);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(font->GetLineHeight(), 17);
    EXPECT_EQ(renderer->measurements, 1);
}

TEST_F(FontMetricsTest, DescentOrLineHeightFirstMeasureOnceToo)
{
    const RCPtr<LFont> descentFirst = FreshFont();
    EXPECT_EQ(descentFirst->GetDescent(), 4);
    EXPECT_EQ(descentFirst->GetLineHeight(), 17);
    EXPECT_EQ(renderer->measurements, 1);

    const RCPtr<LFont> lineHeightFirst = FreshFont();
    EXPECT_EQ(lineHeightFirst->GetLineHeight(), 17);
    EXPECT_EQ(lineHeightFirst->GetLineHeight(), 17);
    EXPECT_EQ(lineHeightFirst->GetAscent(), -13);
    EXPECT_EQ(renderer->measurements, 2);
}

TEST_F(FontMetricsTest, MeasuredMetricsAreNeverRefreshed)
{
    const RCPtr<LFont> font = FreshFont();
    EXPECT_EQ(font->GetLineHeight(), 17);
    renderer->fail = true;
    // Once a font is measured, the renderer is not asked again, so switching it to failing changes
    // nothing.
    EXPECT_EQ(font->GetLineHeight(), 17);
    EXPECT_EQ(font->GetAscent(), -13);
    EXPECT_EQ(renderer->measurements, 1);
}

TEST_F(FontMetricsTest, WithoutARendererMetricsAreZeroUntilOneExists)
{
    // With no renderer, zeros come back and nothing is cached. Installing one later then measures
    // once on the next query.
    application.measurementRenderer = nullptr;
    const RCPtr<LFont> font = FreshFont();
    EXPECT_EQ(font->GetLineHeight(), 0);
    EXPECT_EQ(font->GetAscent(), 0);
    EXPECT_EQ(font->GetDescent(), 0);

    application.measurementRenderer = renderer;
    EXPECT_EQ(font->GetAscent(), -13);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(font->GetLineHeight(), 17);
    EXPECT_EQ(renderer->measurements, 1);
}

TEST_F(FontMetricsTest, AFailedMeasurementGivesZeroAndIsTriedAgain)
{
    renderer->fail = true;
    const RCPtr<LFont> font = FreshFont();
    EXPECT_EQ(font->GetLineHeight(), 0);
    EXPECT_EQ(font->GetAscent(), 0) << "nothing the failing renderer wrote is kept";
    EXPECT_EQ(font->GetDescent(), 0);
    // Each of the three failing queries asks the renderer again: three calls, and none of the 99
    // or -99 values is kept.
    EXPECT_EQ(renderer->measurements, 3);

    renderer->fail = false;
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(font->GetLineHeight(), 17);
    // The descent query succeeds and caches all three values, so the line-height query adds no
    // fourth-plus call.
    EXPECT_EQ(renderer->measurements, 4);
}

TEST(FontTest, WithoutApplicationServicesMetricsAreZeroUntilTheyExist)
{
    // No services exist outside the fixture, and the ASSERT stops the test if some earlier test
    // left them installed.
    ASSERT_EQ(GetApplicationServices(), nullptr);
    const RCPtr<LFont> font = FreshFont();
    EXPECT_EQ(font->GetAscent(), 0);
    EXPECT_EQ(font->GetLineHeight(), 0);

    test::FakeApplicationServices application;
    const RCPtr<CountingRenderer> renderer(new CountingRenderer());
    application.measurementRenderer = renderer;
    EXPECT_EQ(font->GetLineHeight(), 17);
    EXPECT_EQ(renderer->measurements, 1);
}

} // namespace
} // namespace VQ
