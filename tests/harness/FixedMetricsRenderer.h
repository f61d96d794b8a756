// A renderer without a window for the harness: it records what the looks draw and measures every
// string with fixed metrics, so layouts that depend on text come out the same on every machine.
#pragma once

#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/controlbase/LookTestSupport.h"

namespace VQ::Testing {

class FixedMetricsRenderer : public test::DrawRecorder {
public:
    static RCPtr<FixedMetricsRenderer> Create() { return RCPtr<FixedMetricsRenderer>(new FixedMetricsRenderer()); }

    VQRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override
    {
        return metrics->GetFontMetrics(font, lineHeight, ascent, descent);
    }
    RectT<float> MeasureString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font) override
    {
        return metrics->MeasureString(text, font);
    }

    // The metrics every font has here (10 pixels a character, lines 15 apart); a test may change them.
    const RCPtr<test::FakeMeasurementRenderer> metrics{new test::FakeMeasurementRenderer()};
};

} // namespace VQ::Testing
