/*
 * Tests how LRenderer saves and restores render state through the recording renderer, whose hooks
 * vector logs each back-end call as text. The fixture starts a frame, moves the origin to (100,
 * 50), sets a 300 by 200 clip and opacity 0.5, then clears the hooks, so each test starts from
 * known values and sees only its own back-end calls. PushState, PushTranslation and PushClip save
 * the context's state, and PopState restores the last saved one; CAutoClip and CAutoRelativeClip
 * push in their constructors and restore when their scope ends. The cases cover the rounding of
 * origins, cutting by the current clip, stencil handling, and when the relative clip guard may
 * skip its push.
 */
#include "RecordingRenderer.h"

#include "vqframework/objectbase/Exception.h"
#include "vqframework/renderer/Renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace VQ {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

const char* const FlavorMessage = "Runtime Error : Unknown PushClip flavor : VQ::CAutoClip::CAutoClip : "
                                  "vqframework/renderer/Renderer\\.cpp : Line [0-9]+";

// Field-by-field comparison. Stencils are compared by pointer, so a clone counts as a different
// stencil even when its contents match.
void ExpectSameState(const RenderState& expected, const RenderState& actual)
{
    EXPECT_EQ(expected.offset, actual.offset);
    EXPECT_EQ(expected.clip, actual.clip);
    EXPECT_EQ(expected.opacity, actual.opacity);
    EXPECT_EQ(expected.stencilSet, actual.stencilSet);
    EXPECT_EQ(expected.stencil.Get(), actual.stencil.Get());
}

// A frame on one context, its origin and clip moved off the fresh values so that restoring them
// means something.
class RendererState : public ::testing::Test {
protected:
    // Clearing the hooks last hides the setup's own back-end calls from each test's expectations.
    void SetUp() override
    {
        renderer->RenderStart(context);
        renderer->Translate({100, 50});
        renderer->SetClipRect({0, 0, 300, 200});
        State().opacity = 0.5f;
        renderer->hooks.clear();
    }

    // A live reference to the context's current state, so tests can change fields such as opacity
    // directly without a back-end call.
    RenderState& State() { return context->GetState(); }
    size_t SavedCount() { return context->GetSavedStates().size(); }

    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    RCPtr<LRecordingContext> context = LRecordingContext::Create();
};

// With nothing saved, PopState does nothing: no field changes and no back-end call is logged.
TEST_F(RendererState, PopStateWithNothingSavedChangesNothing)
{
    const RenderState before = State();
    renderer->PopState();
    ExpectSameState(before, State());
    EXPECT_THAT(renderer->hooks, IsEmpty());
}

// PushTranslation neither saves a state nor moves the origin unless a state has already been
// saved.
TEST_F(RendererState, PushTranslationOutsideEverySavedStateChangesNothing)
{
    const RenderState before = State();
    renderer->PushTranslation({7, 8});
    ExpectSameState(before, State());
    EXPECT_EQ(0u, SavedCount());
    EXPECT_THAT(renderer->hooks, IsEmpty());
}

TEST_F(RendererState, PushTranslationRoundsHalfAwayFromZeroAndKeepsTheClipOnTheTarget)
{
    struct Case {
        PointT<double> offset;
        PointT<double> rounded;
    };
    // Rounding is half away from zero: 2.5 gives 3, -2.5 gives -3, 1.49 gives 1, -1.5 gives -2,
    // -0.4 gives 0 and 0.5 gives 1.
    const Case cases[] = {
        {{2.5, -2.5}, {3, -3}},
        {{1.49, -1.5}, {1, -2}},
        {{-0.4, 0.5}, {0, 1}},
    };
    // The outer PushState lets translations take effect. Each case then saves one more state, so
    // the count is 2 until its pop takes it back to 1.
    renderer->PushState();
    for (const Case& c : cases) {
        const RenderState before = State();
        renderer->hooks.clear();
        renderer->PushTranslation(c.offset);
        EXPECT_EQ(2u, SavedCount());
        EXPECT_EQ((PointT<double>{100 + c.rounded.x, 50 + c.rounded.y}), State().offset);
        // The clip moves by minus the rounded step, so it keeps covering the same target pixels:
        // for the step (3, -3) the clip (0, 0, 300, 200) becomes (-3, 3, 300, 200).
        EXPECT_EQ((RectT<double>{-c.rounded.x, -c.rounded.y, 300, 200}), State().clip);
        ASSERT_EQ(1u, renderer->hooks.size());
        EXPECT_THAT(renderer->hooks[0], ::testing::StartsWith("translate "));

        renderer->PopState();
        EXPECT_EQ(1u, SavedCount());
        ExpectSameState(before, State());
    }
}

TEST_F(RendererState, PushClipMovesTheOriginAndNormalisesTheClip)
{
    struct Case {
        const char* name;
        RectT<double> currentClip;
        RectT<double> bounds;
        RectT<double> clip;
        bool relative;
        PointT<double> offset;
        RectT<double> expectedClip;
    };
    // The frame's origin is (100, 50).
    const Case cases[] = {
        {"relative, whole part of the bounds", {0, 0, 300, 200}, {10.4, 20.6, 50, 40}, {0, 0, 100, 100}, true,
         {110, 71}, {0, -1, 50, 40}},
        {"relative, halves away from zero", {-50, -50, 300, 200}, {-2.5, 2.5, 10, 10}, {-2.5, 2.5, 10, 10}, true,
         {97, 53}, {0, -1, 10, 10}},
        {"relative, cut by the current clip", {0, 0, 30, 30}, {10, 10, 100, 100}, {0, 0, 1000, 1000}, true,
         {110, 60}, {0, 0, 20, 20}},
        {"relative, clip misses the bounds", {0, 0, 300, 200}, {0, 0, 10, 10}, {20, 20, 5, 5}, true, {100, 50},
         {20, 20, 0, 0}},
        {"relative, bounds miss the current clip", {0, 0, 10, 10}, {50, 50, 100, 100}, {0, 0, 1000, 1000}, true,
         {150, 100}, {0, 0, 0, 0}},
        {"target bounds lose the origin", {0, 0, 300, 200}, {110.6, 50.4, 10, 10}, {3.5, 2.25, 10, 10}, false,
         {111, 50}, {3, 2, 10, 10}},
        {"negative size flips before flooring", {0, 0, 300, 200}, {100, 50, 10, 10}, {5.5, 3.2, -2, 4.5}, false,
         {100, 50}, {3, 3, 2, 4}},
    };
    // Each case sets its own current clip first, and the pop must bring back both that clip and
    // the fixture's origin.
    for (const Case& c : cases) {
        renderer->SetClipRect(c.currentClip);
        renderer->PushClip(c.bounds, c.clip, nullptr, c.relative);
        EXPECT_EQ(c.offset, State().offset) << c.name;
        EXPECT_EQ(c.expectedClip, State().clip) << c.name;
        EXPECT_EQ(1u, SavedCount()) << c.name;
        renderer->PopState();
        EXPECT_EQ((PointT<double>{100, 50}), State().offset) << c.name;
        EXPECT_EQ(c.currentClip, State().clip) << c.name;
    }
}

// The back end receives the clip first, in the old origin's coordinates, and then the translation.
// PopState undoes them in reverse: it translates back, restores the saved clip, and restores the
// stencil, which is none here.
TEST_F(RendererState, PushClipReachesTheBackEndThroughClipThenTranslate)
{
    renderer->PushClip({10.4, 20.6, 50, 40}, {0, 0, 100, 100}, nullptr, true);
    EXPECT_THAT(renderer->hooks, ElementsAre("clip 10 20 50 40", "translate 10 21"));

    renderer->hooks.clear();
    renderer->PopState();
    EXPECT_THAT(renderer->hooks, ElementsAre("translate -10 -21", "clip 0 0 300 200", "stencil none"));
}

// Three stencil setups: none, a set stencil, and a stencil that is present but not flagged as set.
// Each is combined with or without a stencil passed to PushClip, and with relative or target
// bounds.
TEST_F(RendererState, PushClipThenPopStateRestoresOriginClipAndStencil)
{
    enum Existing { NoStencil, StencilSet, StencilUnflagged };
    struct Case {
        const char* name;
        Existing existing;
        bool giveStencil;
        bool relative;
    };
    const Case cases[] = {
        {"no stencil anywhere", NoStencil, false, true},
        {"given stencil is set", NoStencil, true, true},
        {"given stencil is set, target bounds", NoStencil, true, false},
        {"a set stencil makes a clone", StencilSet, true, true},
        {"a set stencil makes a clone, target bounds", StencilSet, true, false},
        {"an unflagged stencil is replaced", StencilUnflagged, true, true},
        {"no stencil keeps the set one", StencilSet, false, true},
    };
    for (const Case& c : cases) {
        const RCPtr<LStencil> existing = LStencil::Create(20, 10);
        if (c.existing != NoStencil) {
            renderer->SetStencil(existing);
            State().stencilSet = c.existing == StencilSet;
        }
        const RCPtr<LStencil> given = c.giveStencil ? LStencil::Create(8, 6) : RCPtr<LStencil>();
        const RenderState before = State();

        renderer->PushClip({30.5, 20.5, 40, 40}, {0, 0, 60, 60}, given, c.relative);
        // Opacity changed inside the push must come back at PopState, which ExpectSameState checks
        // below.
        State().opacity = 0.25f;
        // With no stencil given, the current stencil and its flag stay. With a set stencil already
        // in place, the result is a new 8 by 6 object that is neither the given nor the existing
        // one. Otherwise the given stencil is used as it is and flagged as set.
        if (!given) {
            EXPECT_EQ(before.stencil.Get(), State().stencil.Get()) << c.name;
            EXPECT_EQ(before.stencilSet, State().stencilSet) << c.name;
        } else if (c.existing == StencilSet) {
            ASSERT_TRUE(State().stencil) << c.name;
            EXPECT_NE(given.Get(), State().stencil.Get()) << c.name;
            EXPECT_NE(existing.Get(), State().stencil.Get()) << c.name;
            EXPECT_EQ(8, State().stencil->GetWidth()) << c.name;
            EXPECT_EQ(6, State().stencil->GetHeight()) << c.name;
            EXPECT_TRUE(State().stencilSet) << c.name;
        } else {
            EXPECT_EQ(given.Get(), State().stencil.Get()) << c.name;
            EXPECT_TRUE(State().stencilSet) << c.name;
        }

        renderer->PopState();
        EXPECT_EQ(0u, SavedCount()) << c.name;
        ExpectSameState(before, State());

        // Clears the stencil so that the next case starts only from its own Existing setting.
        renderer->SetStencil(nullptr);
        State().stencilSet = false;
    }
}

TEST_F(RendererState, AutoClipPushesByFlavorAndPopsOnLeaving)
{
    struct Case {
        int32_t flavor;
        PointT<double> offset;
        RectT<double> clip;
    };
    const Case cases[] = {
        {PushClipParams::PushStateFlavor, {100, 50}, {0, 0, 300, 200}},
        {PushClipParams::PushClipFlavor, {110, 71}, {0, -1, 50, 40}},
        {PushClipParams::PushTranslationFlavor, {103, 46}, {-3, 4, 300, 200}},
    };
    PushClipParams params;
    params.bounds = {10.4, 20.6, 50, 40};
    params.clip = {0, 0, 100, 100};
    params.relative = true;
    params.translation = {2.5, -4.4};
    // Translations apply only inside a saved state.
    renderer->PushState();
    for (const Case& c : cases) {
        const RenderState before = State();
        params.flavor = c.flavor;
        {
            // The guard pushes when it is constructed and pops when the block ends, so the count
            // goes to 2 and then back to 1.
            CAutoClip clip(renderer, params);
            EXPECT_EQ(2u, SavedCount()) << c.flavor;
            EXPECT_EQ(c.offset, State().offset) << c.flavor;
            EXPECT_EQ(c.clip, State().clip) << c.flavor;
        }
        EXPECT_EQ(1u, SavedCount()) << c.flavor;
        ExpectSameState(before, State());
    }
}

// The relative clip guard pushes nothing only where the push would change nothing, neither in the
// state nor at the back end; everywhere else it is the push of CAutoClip.
TEST_F(RendererState, RelativeClipGuardPushesOnlyWhereThePushWouldChangeSomething)
{
    struct Case {
        const char* name;
        RectT<double> bounds;
        RectT<double> clip;
        bool pushed;
    };
    // The first two cases change neither the origin nor the clip: a clip that covers the current
    // one is cut back to it, and -0.4 and 0.4 round to 0. Any smaller clip, moved origin or
    // fractional edge makes a push necessary.
    const Case cases[] = {
        {"the whole current clip at the origin", {0, 0, 300, 200}, {-10, -10, 400, 400}, false},
        {"bounds beyond the clip, rounding to the origin", {-0.4, 0.4, 500, 500}, {0, 0, 300, 200}, false},
        {"a smaller clip", {0, 0, 300, 200}, {0, 0, 299, 200}, true},
        {"an origin that moves", {1, 0, 300, 200}, {0, 0, 300, 200}, true},
        {"a clip with a fraction", {0, 0, 300, 200}, {0, 0, 299.5, 200}, true},
    };
    for (const Case& c : cases) {
        const RenderState before = State();
        // Records what a real push gives and then undoes it, so that the guard's inner state can
        // be compared with it.
        renderer->PushClip(c.bounds, c.clip, nullptr, true);
        const RenderState pushed = State();
        renderer->PopState();
        renderer->hooks.clear();
        {
            const CAutoRelativeClip clip(renderer, c.bounds, c.clip);
            EXPECT_EQ(c.pushed ? 1u : 0u, SavedCount()) << c.name;
            // The guard either saves a state and calls the back end, or does neither.
            EXPECT_EQ(c.pushed, !renderer->hooks.empty()) << c.name;
            // What the drawing inside sees is what a push gives.
            ExpectSameState(pushed, State());
        }
        EXPECT_EQ(0u, SavedCount()) << c.name;
        ExpectSameState(before, State());
    }
}

// Even without a push, the guard restores on leaving. The back end receives the reverse
// translation, the clip and the stencil, and the offset, clip and opacity that the drawing changed
// come back.
TEST_F(RendererState, RelativeClipGuardWithoutAPushStillRestoresWhatTheDrawingLeftChanged)
{
    const RenderState before = State();
    {
        const CAutoRelativeClip clip(renderer, {0, 0, 300, 200}, {0, 0, 300, 200});
        ASSERT_EQ(0u, SavedCount());
        renderer->Translate({5, 6});
        renderer->SetClipRect({1, 2, 3, 4});
        State().opacity = 0.125f;
        renderer->hooks.clear();
    }
    EXPECT_EQ(0u, SavedCount());
    ExpectSameState(before, State());
    EXPECT_THAT(renderer->hooks, ElementsAre("translate -5 -6", "clip 0 0 300 200", "stencil none"));
}

TEST_F(RendererState, RelativeClipGuardPushesWhileTheBackEndsClipLagsBehindTheOrigin)
{
    // A translation outside a push leaves the back end's clip where it was on the target, so the same
    // clip set again would move it there.
    renderer->Translate({7, 0});
    {
        const CAutoRelativeClip clip(renderer, {0, 0, 300, 200}, {0, 0, 300, 200});
        EXPECT_EQ(1u, SavedCount());
    }
    // Setting the clip again after the translation brings the back end's clip into step with the
    // moved origin.
    renderer->SetClipRect({0, 0, 300, 200});
    {
        const CAutoRelativeClip clip(renderer, {0, 0, 300, 200}, {0, 0, 300, 200});
        EXPECT_EQ(0u, SavedCount()) << "in step again once the clip is set";
    }
    // After a push relative to the target the clip stays behind the moved origin until a pop.
    renderer->PushClip({20, 10, 0, 0}, {0, 0, 50, 50}, nullptr, false);
    {
        const CAutoRelativeClip clip(renderer, {0, 0, 300, 200}, {-1000, -1000, 5000, 5000});
        // Two saved states: the one from PushClip and the one from the guard.
        EXPECT_EQ(2u, SavedCount());
    }
    renderer->PopState();
    EXPECT_EQ(0u, SavedCount());
}

// An unknown flavor throws from the CAutoClip constructor before anything is saved or logged. The
// unchanged reference count shows the failed guard does not keep a reference to the renderer.
TEST_F(RendererState, AutoClipWithAnUnknownFlavorThrowsBeforePushing)
{
    const int32_t references = renderer->GetRefCount();
    for (int32_t flavor : {3, -1}) {
        PushClipParams params;
        params.flavor = flavor;
        try {
            CAutoClip clip(renderer, params);
            ADD_FAILURE() << "no exception for flavor " << flavor;
        } catch (const Exception<std::runtime_error>& e) {
            EXPECT_THAT(e.what(), MatchesRegex(FlavorMessage));
        }
        EXPECT_EQ(0u, SavedCount());
        EXPECT_THAT(renderer->hooks, IsEmpty());
        EXPECT_EQ(references, renderer->GetRefCount());
    }
}

} // namespace
} // namespace VQ
