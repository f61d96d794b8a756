/*
 * Tests the frame stack of LRenderer through the recording renderer and its contexts. RenderStart
 * pushes a context and makes it current, RenderFinish must be given the current context and pops
 * it, and while a context is on the stack the stack holds its own reference to it. Misuse throws a
 * runtime error whose text is matched by regular expression, and the stack stays as it was.
 * Further tests check the state of a fresh context, that SetViewport changes only the current
 * context's rectangle, and which renderer types the factory accepts or refuses.
 */
#include "RecordingRenderer.h"

#include "vqframework/objectbase/Exception.h"
#include "vqframework/renderer/Renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace VQ {
namespace {

using ::testing::MatchesRegex;

// The expected messages are regular expressions: dots are escaped, and the line number is matched
// by [0-9]+ so the text keeps matching when the throwing code moves within its file.
const char* const NullMessage =
    "Runtime Error : Render context is NULL : VQ::LRenderer::RenderStart : vqframework/renderer/Renderer\\.cpp : "
    "Line [0-9]+";
const char* const ReenteredMessage = "Runtime Error : Render context reentered\\. : VQ::LRenderer::RenderStart : "
                                     "vqframework/renderer/Renderer\\.cpp : Line [0-9]+";
const char* const MismatchMessage =
    "Runtime Error : RenderFinish context does not match RenderStart context : VQ::LRenderer::RenderFinish : "
    "vqframework/renderer/Renderer\\.cpp : Line [0-9]+";
const char* const DomainMessage =
    "Domain Error : VQ::LRenderer::Create : vqframework/renderer/RendererFactory\\.cpp : Line [0-9]+";

// Two contexts nest, window below and cache on top, and finishing pops them in reverse; after a
// full unwind the same window context can start a new frame.
TEST(RendererFrame, ContextsNestAndFinishInReverseOrder)
{
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    RCPtr<LRenderContextInfo> window = LRecordingContext::Create();
    RCPtr<LRenderContextInfo> cache = LRecordingContext::Create(true);
    EXPECT_FALSE(renderer->GetCurrentContext());

    EXPECT_EQ(S_OK, renderer->RenderStart(window));
    EXPECT_EQ(S_OK, renderer->RenderStart(cache));
    EXPECT_EQ(2u, renderer->GetContextDepth());
    EXPECT_EQ(cache, renderer->GetCurrentContext());
    // The stack keeps one reference beside the test's own, so the count is 2 while cache is
    // started and falls back to 1 once it is finished.
    EXPECT_EQ(2, cache->GetRefCount());

    EXPECT_EQ(S_OK, renderer->RenderFinish(cache));
    EXPECT_EQ(window, renderer->GetCurrentContext());
    EXPECT_EQ(1, cache->GetRefCount());
    EXPECT_EQ(S_OK, renderer->RenderFinish(window));
    EXPECT_FALSE(renderer->GetCurrentContext());

    // The next frame starts the same context again.
    EXPECT_EQ(S_OK, renderer->RenderStart(window));
    EXPECT_EQ(window, renderer->GetCurrentContext());
}

// Releasing the test's own pointer leaves the stack's reference as the only one that keeps the
// started context alive until the copy below is taken.
TEST(RendererFrame, ACopyOfTheCurrentContextOutlivesNestedFramesAndItsOwnFinish)
{
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    RCPtr<LRenderContextInfo> started = LRecordingContext::Create();
    ASSERT_EQ(S_OK, renderer->RenderStart(started));
    renderer->Translate({3, 4});
    started.Release();

    // The current context is a reference into the stack, which the nested starts below grow.
    const RCPtr<LRenderContextInfo> window = renderer->GetCurrentContext();
    // Each of the nine nested starts translates its own context by (1, 1). None of these
    // translations may reach the bottom context's offset of (3, 4), which is checked once the
    // stack unwinds.
    std::vector<RCPtr<LRenderContextInfo>> caches;
    for (int i = 0; i < 9; ++i) {
        caches.push_back(LRecordingContext::Create(true));
        ASSERT_EQ(S_OK, renderer->RenderStart(caches.back()));
        renderer->Translate({1, 1});
    }
    EXPECT_EQ(caches.back(), renderer->GetCurrentContext());
    // Finishing from the back keeps every call given the current context, as RenderFinish
    // requires.
    for (; !caches.empty(); caches.pop_back())
        ASSERT_EQ(S_OK, renderer->RenderFinish(caches.back()));
    EXPECT_EQ(window, renderer->GetCurrentContext());
    EXPECT_EQ((PointT<double>{3, 4}), window->GetState().offset);

    ASSERT_EQ(S_OK, renderer->RenderFinish(window));
    EXPECT_FALSE(renderer->GetCurrentContext());
    EXPECT_EQ(1, window->GetRefCount()) << "the copy alone holds it";
    // The offset set before the nested frames survives the final finish, so finishing a context
    // leaves its state as it was.
    EXPECT_EQ((PointT<double>{3, 4}), window->GetState().offset);
}

// Each case builds a new renderer with bottom and top started, or nothing started for FinishEmpty,
// then makes one bad call and expects the exception. Starting a context that is already on the
// stack counts as reentry, whether it is the bottom or the top.
TEST(RendererFrame, MisuseThrowsAndLeavesTheStackUnchanged)
{
    enum Action { StartNull, StartBottom, StartTop, FinishBottom, FinishNull, FinishOther, FinishEmpty };
    struct Case {
        Action action;
        const char* message;
    };
    const Case cases[] = {
        {StartNull, NullMessage},        {StartBottom, ReenteredMessage}, {StartTop, ReenteredMessage},
        {FinishBottom, MismatchMessage}, {FinishNull, MismatchMessage},   {FinishOther, MismatchMessage},
        {FinishEmpty, MismatchMessage},
    };
    for (const Case& c : cases) {
        RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
        RCPtr<LRenderContextInfo> bottom = LRecordingContext::Create();
        RCPtr<LRenderContextInfo> top = LRecordingContext::Create();
        RCPtr<LRenderContextInfo> other = LRecordingContext::Create();
        const bool empty = c.action == FinishEmpty;
        if (!empty) {
            renderer->RenderStart(bottom);
            renderer->RenderStart(top);
        }
        try {
            switch (c.action) {
            case StartNull: renderer->RenderStart(nullptr); break;
            case StartBottom: renderer->RenderStart(bottom); break;
            case StartTop: renderer->RenderStart(top); break;
            case FinishBottom: renderer->RenderFinish(bottom); break;
            case FinishNull: renderer->RenderFinish(nullptr); break;
            // FinishOther and FinishEmpty both pass a context that was never started; they differ
            // only in whether the stack is empty.
            case FinishOther:
            case FinishEmpty: renderer->RenderFinish(other); break;
            }
            // Reached only when the bad call returned instead of throwing.
            ADD_FAILURE() << "no exception for case " << c.action;
        } catch (const Exception<std::runtime_error>& e) {
            EXPECT_THAT(e.what(), MatchesRegex(c.message)) << "case " << c.action;
        }
        // The depth check shows the failed call neither pushed nor popped anything.
        EXPECT_EQ(empty ? 0u : 2u, renderer->GetContextDepth()) << "case " << c.action;
        if (!empty) {
            EXPECT_EQ(top, renderer->GetCurrentContext()) << "case " << c.action;
            // Finishing both contexts in reverse order afterwards shows the stack is still usable
            // after the throw.
            EXPECT_EQ(S_OK, renderer->RenderFinish(top));
            EXPECT_EQ(S_OK, renderer->RenderFinish(bottom));
        }
    }
}

// A fresh recording context has no offset, full opacity, no stencil, nothing saved and a 200 by
// 100 rectangle, and its clip is so large that it is in effect unbounded.
TEST(RendererFrame, FreshStateIsUnboundedAtTheOrigin)
{
    RCPtr<LRenderContextInfo> context = LRecordingContext::Create();
    const RenderState& state = context->GetState();
    EXPECT_EQ((PointT<double>{0, 0}), state.offset);
    // These values are the float constants -5e15 and 1e16 widened to double, as the two checks
    // after them state, so the clip compares equal to those exact widened values and not to the
    // decimal literals.
    EXPECT_EQ(-5000000136282112.0, state.clip.x);
    EXPECT_EQ(-5000000136282112.0, state.clip.y);
    EXPECT_EQ(10000000272564224.0, state.clip.width);
    EXPECT_EQ(10000000272564224.0, state.clip.height);
    EXPECT_EQ(static_cast<double>(-5e15f), state.clip.x);
    EXPECT_EQ(static_cast<double>(1e16f), state.clip.width);
    EXPECT_EQ(1.0f, state.opacity);
    EXPECT_FALSE(state.stencilSet);
    EXPECT_FALSE(state.stencil);
    EXPECT_TRUE(context->GetSavedStates().empty());
    EXPECT_EQ((RectT<int32_t>{0, 0, 200, 100}), context->GetRect());
}

// SetViewport acts only on the context at the top of the stack; the window context below keeps its
// fresh 200 by 100 rectangle.
TEST(RendererFrame, ViewportReplacesTheCurrentContextsRectangle)
{
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    RCPtr<LRenderContextInfo> window = LRecordingContext::Create();
    RCPtr<LRenderContextInfo> cache = LRecordingContext::Create(true);
    renderer->RenderStart(window);
    renderer->RenderStart(cache);
    EXPECT_EQ(S_OK, renderer->SetViewport({5, 6, 70, 80}));
    EXPECT_EQ((RectT<int32_t>{5, 6, 70, 80}), cache->GetRect());
    EXPECT_EQ((RectT<int32_t>{0, 0, 200, 100}), window->GetRect());
}

// GDIPlus and Direct3D9 each yield a renderer that reports the requested type.
TEST(RendererFactory, MakesTheCairoBackEndAndTheStubAndRefusesUnknownTypes)
{
    RCPtr<LRenderer> drawing = LRenderer::Create(LRenderer::GDIPlus, {0, 0, 640, 480}, nullptr);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(LRenderer::GDIPlus, drawing->GetRendererType());

    RCPtr<LRenderer> stub = LRenderer::Create(LRenderer::Direct3D9, {0, 0, 640, 480}, nullptr);
    ASSERT_TRUE(stub);
    EXPECT_EQ(LRenderer::Direct3D9, stub->GetRendererType());

    // The type 3, a negative type and the smallest int32_t each throw a domain error from the
    // factory, matched by the same message pattern.
    for (int32_t type : {3, -1, std::numeric_limits<int32_t>::min()}) {
        try {
            LRenderer::Create(type, {0, 0, 640, 480}, nullptr);
            ADD_FAILURE() << "no exception for type " << type;
        } catch (const Exception<std::domain_error>& e) {
            EXPECT_THAT(e.what(), MatchesRegex(DomainMessage)) << "type " << type;
        }
    }
}

} // namespace
} // namespace VQ
