// Painting a control tree: the order of looks, hooks and child groups, the overflow pass for
// controls that do not clip to their parents, looks at opacity 0, children docked on both axes of a
// scrolled parent, looks that leave the renderer moved or clipped, one tree drawn through the Cairo
// back end, and the UI-thread check.
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/controlbase/LookTestSupport.h"
#include "vqframework/renderer/gdi/GDIRenderContextInfo.h"
#include "vqframework/renderer/gdi/GDIRenderer.h"
#include "vqframework/threads/UIThread.h"

#include <gtest/gtest.h>

#include <map>
#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Testing::PlaceControl;

// Records its hooks into the renderer's call list, so they line up with the looks' drawing.
class PaintProbe : public Testing::TestControl {
public:
    // Takes the parent and name as given to TestControl; no look is attached here, so a probe
    // built this way draws nothing of its own, and only its hooks record.
    PaintProbe(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}

    // Both hooks go through Mark, so "overlay <name>" and "after <name>" land in the recorder's
    // list between the looks' fills and strings, and that list is what the tests read the drawing
    // order from.
    VQRESULT RenderOverlay(const RCPtr<LRenderer>& renderer) override { return Mark(renderer, "overlay"); }
    VQRESULT RenderAfterChildren(const RCPtr<LRenderer>& renderer) override { return Mark(renderer, "after"); }
    // Writes the control's own opacity field directly; this is separate from a look's opacity,
    // which SetLookOpacity sets per look index.
    void SetOwnOpacity(float opacity) { m_opacity = opacity; }

private:
    // Snapshots the name, offset, clip and opacity of the renderer's current state at the moment
    // the hook runs, so tests can check where and how faded a hook would have drawn.
    VQRESULT Mark(const RCPtr<LRenderer>& renderer, const char* hook)
    {
        // For a renderer that is not a DrawRecorder, the cast yields null and the hook records
        // nothing but still returns S_OK.
        auto* recorder = dynamic_cast<test::DrawRecorder*>(renderer.Get());
        if (recorder) {
            test::DrawCall call;
            // The name is converted first because `what` is built from it: "overlay" plus " a"
            // gives "overlay a".
            GetName().ToUTF8(call.text);
            call.what = std::string(hook) + " " + call.text;
            const RenderState& state = renderer->GetCurrentContext()->GetState();
            call.origin = state.offset;
            call.clip = state.clip;
            call.opacity = state.opacity;
            recorder->calls.push_back(call);
        }
        return S_OK;
    }
};

// A 4 x 4 part filled with the one colour and stretched to whatever rectangle it is docked into.
RCPtr<LVisualPartDescriptor> SolidPart(uint32_t argb)
{
    return LVisualPartDescriptor::CreateFromColorizer(String(u"solid"), test::Solid(argb), 4, 4, ResizeStretch, 1,
                                                      ImageRef());
}

// Client part 0xFF0000id inset by 2, a non-client strip 0xFF00id00 of 2 along the bottom, and the
// text of the look when given.
RCPtr<LLook> ProbeLook(uint32_t id, const char* text = nullptr, int32_t inset = 2)
{
    RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(String(u"probe"));
    // The client part is docked on all four sides with the offsets inset, inset, -inset, -inset.
    // Its colour carries the id in the low byte, so id 2 gives 0xFF000002, which is how Label and
    // ClientFill find the control again.
    descriptor->SetClientPart(test::Dock(SolidPart(0xFF000000u | id), DockRecord::AllGiven, inset, inset, -inset, -inset));
    // The shift binds before the OR, so id 3 gives 0xFF000300. The strip is docked to the left,
    // right and bottom only, so it runs along the look's lower edge.
    descriptor->AddNonClientPart(test::Dock(SolidPart(0xFF000000u | id << 8),
                                            DockRecord::LeftGiven | DockRecord::RightGiven | DockRecord::BottomGiven,
                                            0, 0, 0, 0, 0, 2));
    // The text block and its 0xFF101010 colour exist only when text is given; looks without text
    // draw no "string" call at all.
    if (text) {
        LookTextProperties properties;
        properties.TextRightRel = 1;
        properties.TextBottomRel = 1;
        descriptor->SetTextProperties(properties, SolidPart(0xFF101010));
    }
    RCPtr<LLook> look = LLook::Create(descriptor, false);
    if (text) {
        // Font and text are set only alongside the text block, since a look without one has
        // nowhere to draw them.
        look->SetFont(LFont::GetFont(String(u"Sans"), 10, 0));
        look->SetText(String(text));
    }
    return look;
}

// A 200 x 100 window holding "top", which fills it; its look's client area is inset by 2.
class ControlPaintingTest : public testing::Test {
protected:
    // Sets up the fake measurement renderer and the 200 x 100 client size before the window is
    // created. It then opens a frame with RenderStart, so every test paints inside a frame that
    // the destructor closes.
    ControlPaintingTest()
    {
        app.services.measurementRenderer = RCPtr<test::FakeMeasurementRenderer>(new test::FakeMeasurementRenderer());
        services.clientSize = {200, 100};
        window = LRootWindow::Create(renderer, &services);
        // An empty parent makes "top" a root control; it is registered under TopId, so its fills
        // label as "client top" and "frame top".
        top = Place({}, u"top", {0, 0, 200, 100}, TopId, "top");
        window->SetRootControl(top);
        renderer->RenderStart(context);
    }
    ~ControlPaintingTest() override
    {
        // Checks that every state a paint pushed was popped again, including in tests whose looks
        // leave the renderer moved or clipped.
        EXPECT_EQ(0u, renderer->Depth()) << "every push popped";
        renderer->RenderFinish(context);
        window->ReleaseCyclicReferences();
    }

    // Builds a PaintProbe with one ProbeLook and records the id-to-name mapping that Label uses.
    // Ids must be nonzero and fit one byte: Label masks with 0xFF and never reads a zero low byte
    // as a client fill.
    RCPtr<PaintProbe> Place(const RCPtr<LControl>& parent, const char16_t* name, const RectT<double>& rect,
                            uint32_t id, const char* text = nullptr)
    {
        RCPtr<PaintProbe> control = PlaceControl<PaintProbe>(parent, name, rect, {ProbeLook(id, text)});
        std::string utf8;
        String(name).ToUTF8(utf8);
        names[id] = utf8;
        return control;
    }

    // Writes the docking flags straight into the layout, then touches the parent's child list so
    // the parent sees that the list has changed.
    static void Dock(const RCPtr<LControl>& control, bool x, bool y)
    {
        control->GetLayout()->XIsDocked = x;
        control->GetLayout()->YIsDocked = y;
        control->GetParent()->GetChildren().Touch();
    }

    // Dirties the whole 200 x 100 client area, so every control that is visible and drawable gets
    // painted.
    void PaintAll()
    {
        RectRegion region;
        region.AddRect(0, 0, 200, 100);
        window->Paint(region);
    }

    // "client top", "frame a", "text top", "overlay a", "after a" ...
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const test::DrawCall& call : renderer->calls)
            labels.push_back(Label(call));
        return labels;
    }

    // "string" calls become "text <name>" and hook records keep their own label. A fill is named
    // by its low byte if that byte is a registered id, otherwise by its second byte. For example,
    // 0xFF000300 has a low byte of 0, so its second byte 3 gives "frame b"; the text colour
    // 0xFF101010 matches neither byte and reads "fill".
    std::string Label(const test::DrawCall& call) const
    {
        if (call.what == "string")
            return "text " + call.text;
        if (call.what != "fill")
            return call.what;
        const uint32_t argb = call.color.ToARGB();
        const auto client = names.find(argb & 0xFF);
        const auto frame = names.find(argb >> 8 & 0xFF);
        if ((argb & 0xFF) != 0 && client != names.end())
            return "client " + client->second;
        return frame != names.end() ? "frame " + frame->second : "fill";
    }

    // The first fill of the control's client part.
    const test::DrawCall* ClientFill(uint32_t id) const
    {
        for (const test::DrawCall& call : renderer->calls)
            if (call.what == "fill" && call.color.ToARGB() == (0xFF000000u | id))
                return &call;
        return nullptr;
    }

    // TopId 1 makes top's client fill 0xFF000001.
    static constexpr uint32_t TopId = 1;

    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<test::DrawRecorder> renderer = test::DrawRecorder::Create();
    RCPtr<LRecordingContext> context = LRecordingContext::Create();
    RCPtr<LRootWindow> window;
    std::map<uint32_t, std::string> names;
    RCPtr<PaintProbe> top;
};

// The expected labels for one control with text: client part, non-client strip, overlay hook,
// text, then the after-children hook. The overlay comes before the text.
std::vector<std::string> Sequence(const char* name)
{
    const std::string n(name);
    return {"client " + n, "frame " + n, "overlay " + n, "text " + n, "after " + n};
}

// Joins the expected runs end to end in the order given.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(ControlPaintingTest, OpacitiesMultiplyDownTheTreeButTheOverflowPassStartsAfresh)
{
    // a's own opacity is 0.5 and its look 0 is also at 0.5. Inside that look the two multiply, 0.5
    // x 0.5 = 0.25, and this applies to a's client part and to inner, which is drawn within it.
    // The hooks outside the look see 0.5.
    RCPtr<PaintProbe> a = Place(top, u"a", {10, 10, 80, 60}, 2);
    a->SetOwnOpacity(0.5f);
    a->SetLookOpacity(0, 0.5f, true);
    RCPtr<PaintProbe> inner = Place(a, u"inner", {5, 5, 20, 20}, 3);
    RCPtr<PaintProbe> floating = Place(a, u"floating", {30, 5, 20, 20}, 4);
    // Not clipping to a, floating is left out of a's group and drawn in the overflow pass with its
    // own 0.8 only.
    floating->SetClipToParent(false);
    floating->SetOwnOpacity(0.8f);
    PaintAll();

    std::map<std::string, float> opacities;
    // Keeps the last opacity seen for each label; each control here draws each of these once.
    for (const test::DrawCall& call : renderer->calls)
        if (call.what.rfind("overlay ", 0) == 0 || call.what.rfind("after ", 0) == 0)
            opacities[call.what] = call.opacity;
        else if (Label(call) == "client a")
            opacities["client a"] = call.opacity;
    // The control's own opacity, then its look's for what the look draws, the children included.
    EXPECT_FLOAT_EQ(0.5f, opacities["overlay a"]);
    EXPECT_FLOAT_EQ(0.25f, opacities["client a"]);
    EXPECT_FLOAT_EQ(0.5f, opacities["after a"]);
    EXPECT_FLOAT_EQ(0.25f, opacities["overlay inner"]);
    // Drawn in the overflow pass with its own opacity, not its ancestors'.
    EXPECT_FLOAT_EQ(0.8f, opacities["overlay floating"]);
    EXPECT_FLOAT_EQ(1.0f, opacities["overlay top"]);
}

TEST_F(ControlPaintingTest, ABareChildDoesNotEndTheGroupItSortsInto)
{
    // Not built from a descriptor: no layout, sorted as a clipping, undocked child.
    RCPtr<PaintProbe> bare(new PaintProbe(top, String(u"bare")));
    // bare comes first in top's list, and the only check is that a is still drawn after it.
    RCPtr<PaintProbe> a = Place(top, u"a", {10, 10, 40, 20}, 2);
    PaintAll();
    const std::vector<std::string> labels = Labels();
    EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), "overlay a"));
}

TEST_F(ControlPaintingTest, AChildThatLeavesWhileItDrawsIsNotTouchedAfterwards)
{
    class Leaving : public PaintProbe {
    public:
        using PaintProbe::PaintProbe;
        VQRESULT RenderOverlay(const RCPtr<LRenderer>&) override
        {
            // Detaches itself from top while top is in the middle of drawing its children.
            SetParent(RCPtr<LControl>());
            return S_OK;
        }
    };
    RCPtr<Leaving> leaving = PlaceControl<Leaving>(top, u"leaving", {10, 10, 40, 20}, {ProbeLook(2)});
    RCPtr<PaintProbe> b = Place(top, u"b", {60, 10, 40, 20}, 3);
    // Drops the test's reference, so the tree's reference is the last one the detach gives up
    // while painting. After the paint only b is left under top.
    leaving.Release();
    PaintAll();
    EXPECT_EQ(1u, top->GetChildren().GetCount());
}

TEST_F(ControlPaintingTest, LooksHooksAndChildGroupsDrawInOrderThenTheOverflowPass)
{
    // Inserted against their drawing order: the groups, not the insertion, decide.
    RCPtr<PaintProbe> c = Place(top, u"c", {110, 10, 40, 20}, 4, "c");
    // Inserted in the order c, b, a on purpose. The expected sequence is a (undocked), b (docked
    // on y), c (docked on both), which shows that the groups decide the order.
    Dock(c, true, true);
    RCPtr<PaintProbe> b = Place(top, u"b", {60, 10, 40, 20}, 3, "b");
    Dock(b, false, true);
    RCPtr<PaintProbe> a = Place(top, u"a", {10, 10, 40, 20}, 2, "a");
    // Not clipped by a: it reaches past a's right edge.
    RCPtr<PaintProbe> d = Place(a, u"d", {30, 5, 80, 10}, 5, "d");
    d->SetClipToParent(false);

    PaintAll();

    // The last entry, "after top", is dropped here because top's after-children hook runs only
    // once all three children are drawn. d comes after it, in the overflow pass.
    const std::vector<std::string> topSequence = Sequence("top");
    EXPECT_EQ(Concat({{topSequence.begin(), topSequence.end() - 1}, Sequence("a"), Sequence("b"), Sequence("c"),
                      {"after top"}, Sequence("d")}),
              Labels());

    // Children are placed in their parent's client area; d's clip is a's area no longer.
    const test::DrawCall* aClient = ClientFill(2);
    ASSERT_NE(nullptr, aClient);
    // Top's client inset moves the origin to 2,2; a sits at 10,10 inside that, giving 12,12; a's
    // own inset of 2 gives 14,14.
    EXPECT_EQ((PointT<double>{14, 14}), aClient->origin);
    const test::DrawCall* dClient = ClientFill(5);
    ASSERT_NE(nullptr, dClient);
    // From a's client origin 14,14, d sits at 30,5, giving 44,19, and d's inset adds 2 to give
    // 46,21.
    EXPECT_EQ((PointT<double>{46, 21}), dClient->origin);
    // The clip is relative to the origin. a's look spans x 12 to 52 in the window, and d's client
    // part reaches to about 122, so anything past 52 means a's area did not cut it.
    EXPECT_GT(dClient->origin.x + dClient->clip.x + dClient->clip.width, 52) << "drawn past its parent";
}

TEST_F(ControlPaintingTest, TwoVisibleLooksDrawTheChildrenOncePerLook)
{
    RCPtr<LLook> second = ProbeLook(6);
    // The second look covers all of top at half opacity, and a's client fill is expected once per
    // look, so twice in total.
    second->SetSize(200, 100);
    top->AddLook(second);
    top->SetLookOpacity(1, 0.5f, false);
    Place(top, u"a", {10, 10, 40, 20}, 2);
    PaintAll();

    int drawnA = 0;
    for (const std::string& label : Labels())
        drawnA += label == "client a";
    EXPECT_EQ(2, drawnA);
}

// A look of a control library that draws its parts and then leaves the renderer moved or clipped.
class LeavingLook : public LLook {
public:
    // Step chooses which drawing call leaves state behind; None leaves nothing. Leftover chooses a
    // translation, a clip, or both.
    enum Step { None, ClientPart, NonClientParts };
    enum Leftover { Translation, Clip, Both };

    // Reuses ProbeLook's descriptor, so this look's fills label exactly like a probe look with the
    // same id.
    explicit LeavingLook(uint32_t id) { Initialize(ProbeLook(id)->GetDescriptor(), false); }

    VQRESULT DrawClientPart(const RCPtr<LRenderer>& renderer, const RectRegion& dirty) override
    {
        // The base draws the parts first; the leftover state is set only afterwards, so the parts
        // themselves draw normally.
        const VQRESULT result = LLook::DrawClientPart(renderer, dirty);
        Leave(renderer, ClientPart);
        return result;
    }
    VQRESULT DrawNonClientParts(const RCPtr<LRenderer>& renderer, const RectRegion& dirty) override
    {
        const VQRESULT result = LLook::DrawNonClientParts(renderer, dirty);
        Leave(renderer, NonClientParts);
        return result;
    }

    Step step = None;
    Leftover leftover = Both;

private:
    // Acts only during the chosen step: Translation skips the clip, Clip skips the move, and Both
    // does both.
    void Leave(const RCPtr<LRenderer>& renderer, Step now)
    {
        if (now != step)
            return;
        if (leftover != Clip)
            renderer->Translate({7, 5});
        if (leftover != Translation)
            renderer->SetClipRect({1, 1, 3, 3});
    }
};

TEST_F(ControlPaintingTest, WhatALookLeavesSetDoesNotReachTheNextLookTheHooksOrTheChildren)
{
    RCPtr<LeavingLook> leaving(new LeavingLook(2));
    RCPtr<PaintProbe> host = PlaceControl<PaintProbe>(top, u"host", {10, 10, 120, 60}, {leaving, ProbeLook(3)});
    // Names are mapped by hand because PlaceControl was called directly here: 2 is the leaving
    // look, 3 is the second look.
    names[2] = "host";
    names[3] = "second";
    host->SetLookOpacity(1, 0.5f, false);
    Place(host, u"a", {10, 10, 40, 20}, 4, "a");
    RCPtr<PaintProbe> docked = Place(host, u"docked", {60, 10, 40, 20}, 5);
    Dock(docked, true, true);

    // Every call as it reached the renderer: what, colour, rectangle, origin, clip and opacity.
    const auto paint = [&] {
        // Cleared before each paint so that each comparison covers a single paint.
        renderer->calls.clear();
        PaintAll();
        std::vector<std::string> drawn;
        for (const test::DrawCall& call : renderer->calls)
            drawn.push_back(Label(call) + " " + std::to_string(call.color.ToARGB()) + " " +
                            std::to_string(call.rect.x) + "," + std::to_string(call.rect.y) + " at " +
                            std::to_string(call.origin.x) + "," + std::to_string(call.origin.y) + " in " +
                            std::to_string(call.clip.x) + "," + std::to_string(call.clip.y) + "," +
                            std::to_string(call.clip.width) + "," + std::to_string(call.clip.height) + " x" +
                            std::to_string(call.opacity));
        return drawn;
    };
    // The baseline is taken with step None, when the look leaves nothing behind.
    const std::vector<std::string> expected = paint();
    // The baseline must contain a's client fill, so the children really are inside what is being
    // compared.
    ASSERT_NE(expected.end(), std::find_if(expected.begin(), expected.end(),
                                           [](const std::string& call) { return call.rfind("client a ", 0) == 0; }));

    const struct {
        LeavingLook::Step step;
        LeavingLook::Leftover leftover;
    } cases[] = {
        {LeavingLook::ClientPart, LeavingLook::Translation},
        {LeavingLook::ClientPart, LeavingLook::Clip},
        {LeavingLook::NonClientParts, LeavingLook::Translation},
        {LeavingLook::NonClientParts, LeavingLook::Both},
    };
    // Each case must give exactly the baseline: the same colours, rectangles, origins, clips and
    // opacities for the next look, the hooks, and the docked and undocked children.
    for (const auto& leave : cases) {
        leaving->step = leave.step;
        leaving->leftover = leave.leftover;
        EXPECT_EQ(expected, paint()) << "step " << leave.step << ", leftover " << leave.leftover;
        EXPECT_EQ(0u, renderer->Depth());
    }
}

TEST_F(ControlPaintingTest, RenderRefusesTheWrongPassAndDrawsNothing)
{
    RCPtr<PaintProbe> loose = Place(top, u"loose", {10, 10, 40, 20}, 2);
    loose->SetClipToParent(false);
    RectRegion region;
    region.AddRect(0, 0, 200, 100);
    RCPtrArray<LControl> overflow;

    // top clips, so it may not draw in the overflow pass. loose does not clip, so it may not draw
    // in the normal pass. Both are refused before any drawing and before anything is added to the
    // list.
    EXPECT_EQ(E_INVALIDARG, top->Render(renderer, region, overflow, true));
    EXPECT_EQ(E_INVALIDARG, loose->Render(renderer, region, overflow, false));
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(0u, overflow.GetCount());

    // The right passes draw, and the loose child waits in the list.
    EXPECT_EQ(S_OK, top->Render(renderer, region, overflow, false));
    ASSERT_EQ(1u, overflow.GetCount());
    EXPECT_EQ(loose, overflow.GetAt(0));
}

TEST_F(ControlPaintingTest, ControlWithEveryLookAtZeroDrawsOnlyItsNonClippingDescendants)
{
    RCPtr<PaintProbe> a = Place(top, u"a", {10, 10, 40, 20}, 2, "a");
    RCPtr<PaintProbe> d = Place(a, u"d", {5, 5, 10, 10}, 5, "d");
    d->SetClipToParent(false);
    // top's only look is set to opacity 0. a clips, so it is drawn inside that look and disappears
    // with it. d does not clip and still draws in full.
    top->SetLookOpacity(0, 0.0f, false);

    PaintAll();
    // The hooks still run; no look and no clipping child draws.
    EXPECT_EQ(Concat({{"overlay top", "after top"}, Sequence("d")}), Labels());
}

TEST_F(ControlPaintingTest, ChildDockedOnBothAxesStaysPutWhenTheParentScrolls)
{
    // Reaches past the parent's client area (right edge at 198).
    RCPtr<PaintProbe> corner = Place(top, u"corner", {185, 10, 14, 20}, 4);
    Dock(corner, true, true);
    RCPtr<PaintProbe> content = Place(top, u"content", {10, 10, 40, 20}, 2);

    PaintAll();
    const test::DrawCall* before = ClientFill(4);
    ASSERT_NE(nullptr, before);
    const PointT<double> origin = before->origin;
    EXPECT_EQ((PointT<double>{189, 14}), origin);
    // A clip cut by top's client area would end at 198; ending at 199 shows the docked child is
    // not cut.
    EXPECT_EQ(199, origin.x + before->clip.x + before->clip.width) << "not cut by the client area";
    ASSERT_NE(nullptr, ClientFill(2));
    EXPECT_EQ((PointT<double>{14, 14}), ClientFill(2)->origin);

    // The layout keeps a docked child in place in the parent's view.
    top->ScrollOffset() = {5, 3};
    EXPECT_EQ(S_OK, corner->UpdateLayout());
    // The docked rectangle moves by the offset: 185 + 5 = 190 and 10 + 3 = 13. Once the offset is
    // subtracted again, it lands on the same window pixels.
    EXPECT_EQ((RectT<double>{190, 13, 14, 20}), corner->GetRect());
    renderer->calls.clear();
    PaintAll();
    ASSERT_NE(nullptr, ClientFill(4));
    EXPECT_EQ(origin, ClientFill(4)->origin);
    ASSERT_NE(nullptr, ClientFill(2));
    // The undocked content moves by the offset: 14 - 5 = 9 and 14 - 3 = 11.
    EXPECT_EQ((PointT<double>{9, 11}), ClientFill(2)->origin) << "content moves with the scroll offset";
}

TEST_F(ControlPaintingTest, NestedNonClippingControlsAreDrawnOnceWhenTheirClippingAncestorMisses)
{
    RCPtr<PaintProbe> a = Place(top, u"a", {10, 10, 20, 20}, 2);
    RCPtr<PaintProbe> b = Place(a, u"b", {30, 30, 40, 40}, 3);
    b->SetClipToParent(false);
    RCPtr<PaintProbe> c = Place(b, u"c", {5, 5, 10, 10}, 4);
    c->SetClipToParent(false);
    RectRegion region;
    // a spans roughly 12 to 32 in the window and misses this region. b (from 44) and c inside it
    // reach into the region.
    region.AddRect(45, 45, 80, 80);
    window->Paint(region);

    int drawnA = 0;
    int drawnB = 0;
    int drawnC = 0;
    for (const std::string& label : Labels()) {
        drawnA += label == "client a";
        drawnB += label == "client b";
        drawnC += label == "client c";
    }
    // b and c are reached only through a's overflow list. Each must be drawn exactly once, even
    // though c is both b's child and a non-clipping control itself.
    EXPECT_EQ(0, drawnA) << "outside the region";
    EXPECT_EQ(1, drawnB);
    EXPECT_EQ(1, drawnC);
}

TEST_F(ControlPaintingTest, OnlyTheDirtyRegionIsDrawn)
{
    Place(top, u"a", {10, 10, 40, 20}, 2);
    RCPtr<PaintProbe> b = Place(top, u"b", {100, 50, 40, 20}, 3);
    RCPtr<PaintProbe> loose = Place(b, u"loose", {5, 5, 10, 10}, 5);
    loose->SetClipToParent(false);
    RectRegion region;
    // a, b and loose all lie left of x 150, so only top's look may draw.
    region.AddRect(150, 0, 200, 40);
    window->Paint(region);

    for (const std::string& label : Labels())
        EXPECT_TRUE(label.find(" top") != std::string::npos) << label << " drawn outside the dirty region";
    // Ensures the loop above checked something: top itself must have drawn.
    EXPECT_FALSE(Labels().empty());
}

TEST_F(ControlPaintingTest, PaintDuringAFrameUnderWayAsksForAFullRepaint)
{
    // Counts full-repaint requests instead of passing them on.
    struct CountingServices : Testing::FakeWindowOSServices {
        VQRESULT InvalidateAll() override
        {
            ++invalidateAll;
            return S_OK;
        }
        int invalidateAll = 0;
    } counting;
    counting.clientSize = {200, 100};
    // A second window on the same recorder, so the fixture's top is not involved.
    RCPtr<LRootWindow> other = LRootWindow::Create(renderer, &counting);
    other->SetRootControl(PlaceControl<PaintProbe>({}, u"root", {0, 0, 200, 100}, {ProbeLook(1)}));
    // A pushed state stands in for a frame already under way. Paint then draws nothing and asks
    // for one full repaint. The pop keeps the fixture's depth check at zero.
    renderer->PushState();
    RectRegion region;
    region.AddRect(0, 0, 200, 100);
    other->Paint(region);
    renderer->PopState();
    EXPECT_EQ(1, counting.invalidateAll);
    EXPECT_TRUE(renderer->calls.empty());
    other->ReleaseCyclicReferences();
}

// A control whose focus state the test sets, recording the SetFocus calls it gets.
class FocusProbe : public Testing::TestControl {
public:
    FocusProbe(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}

    // Records the argument instead of moving the focus, so the test counts the hand-overs.
    VQRESULT SetFocus(bool first) override
    {
        focusCalls.push_back(first);
        return S_OK;
    }
    bool HasFocusableChild() override { return focusableChild; }
    // Sets the focus flags directly, without going through focus changes.
    void SetFocusState(bool has, bool contains)
    {
        m_hasFocus = has;
        m_containsFocus = contains;
    }

    std::vector<bool> focusCalls;
    bool focusableChild = false;
};

struct FocusCase {
    const char* what;
    bool visibility; // else the enabled flag
    // from is the starting value of the visibility or enabled flag; the test then flips it.
    bool from;
    bool childHas;
    bool childContains;
    bool parentHas;
    bool focusableChild;
    // The expected number of SetFocus calls on the parent and on the child after the flip.
    size_t parentCalls;
    size_t childCalls;
};

class FocusHandOver : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusHandOver, HidingOrDisablingGivesTheFocusUpShowingTakesIt)
{
    const FocusCase& c = GetParam();
    Testing::ControlTestApplication app;
    RCPtr<FocusProbe> parent = PlaceControl<FocusProbe>({}, u"parent", {0, 0, 100, 100});
    RCPtr<FocusProbe> child = PlaceControl<FocusProbe>(parent, u"child", {10, 10, 20, 20});
    // Reaches the starting state before the focus flags are set, so that this first change has no
    // focus to hand over.
    if (c.visibility)
        child->SetVisible(c.from);
    else
        child->SetEnabled(c.from);
    // The parent contains the focus only if it does not hold it itself and the child holds or
    // contains it, which keeps the two flags consistent.
    parent->SetFocusState(c.parentHas, !c.parentHas && (c.childHas || c.childContains));
    child->SetFocusState(c.childHas, c.childContains);
    child->focusableChild = c.focusableChild;
    // Forgets any calls made while the test was setting up.
    parent->focusCalls.clear();
    child->focusCalls.clear();

    if (c.visibility)
        child->SetVisible(!c.from);
    else
        child->SetEnabled(!c.from);

    EXPECT_EQ(c.parentCalls, parent->focusCalls.size()) << c.what;
    EXPECT_EQ(c.childCalls, child->focusCalls.size()) << c.what;
    // Every hand-over expected here passes true.
    for (bool first : parent->focusCalls)
        EXPECT_TRUE(first) << c.what;
    for (bool first : child->focusCalls)
        EXPECT_TRUE(first) << c.what;
}

// Hiding or disabling a child that holds or contains the focus calls the parent's SetFocus once.
// Showing or enabling a child with a focusable child under a focused parent calls the child's
// SetFocus once. Every other case calls nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusHandOver,
    testing::Values(FocusCase{"hide the focus control", true, true, true, false, false, false, 1, 0},
                    FocusCase{"hide a control containing the focus", true, true, false, true, false, false, 1, 0},
                    FocusCase{"hide a control away from the focus", true, true, false, false, false, false, 0, 0},
                    FocusCase{"disable the focus control", false, true, true, false, false, false, 1, 0},
                    FocusCase{"disable a control containing the focus", false, true, false, true, false, false, 1, 0},
                    FocusCase{"show a container under the focused parent", true, false, false, false, true, true, 0,
                              1},
                    FocusCase{"show a container under an unfocused parent", true, false, false, false, false, true, 0,
                              0},
                    FocusCase{"show a control with nothing focusable", true, false, false, false, true, false, 0, 0},
                    FocusCase{"enable a container under the focused parent", false, false, false, false, true, true,
                              0, 1}));

// The Cairo-drawn back end: top blue, a red child, and a green grandchild that does not clip and
// reaches past the child; a hidden yellow child draws nothing.
TEST(ControlPaintingPixels, TreeReachesTheSurface)
{
    constexpr uint32_t Blue = 0xFF0000FF;
    constexpr uint32_t Red = 0xFFFF0000;
    constexpr uint32_t Green = 0xFF00FF00;
    constexpr uint32_t Yellow = 0xFFFFFF00;
    // Looks with no inset, so each child sits directly at its rectangle inside its parent.
    auto look = [](uint32_t argb) {
        RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(String(u"plain"));
        descriptor->SetClientPart(test::Dock(SolidPart(argb), DockRecord::AllGiven, 0, 0, 0, 0));
        return LLook::Create(descriptor, false);
    };
    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    services.clientSize = {60, 40};
    RCPtr<LRenderer> renderer = LGDIRenderer::Create();
    RCPtr<LRootWindow> window = LRootWindow::Create(renderer, &services);
    RCPtr<Testing::TestControl> top = PlaceControl({}, u"top", {0, 0, 60, 40}, {look(Blue)});
    window->SetRootControl(top);
    RCPtr<Testing::TestControl> child = PlaceControl(top, u"child", {10, 10, 20, 10}, {look(Red)});
    // loose starts inside child at 10 + 15 = 25 and 10 + 5 = 15, so it covers 25 to 45 by 15 to
    // 25, past the child's right edge at 30.
    RCPtr<Testing::TestControl> loose = PlaceControl(child, u"loose", {15, 5, 20, 10}, {look(Green)});
    loose->SetClipToParent(false);
    RCPtr<Testing::TestControl> hidden = PlaceControl(top, u"hidden", {0, 0, 8, 8}, {look(Yellow)});
    hidden->SetVisible(false);

    RCPtr<LRenderContextInfo> context;
    ASSERT_EQ(S_OK, renderer->InitRenderContextInfo({0, 0, 60, 40}, nullptr, true, context));
    renderer->RenderStart(context);
    RectRegion region;
    region.AddRect(0, 0, 60, 40);
    window->Paint(region);
    Platform::DrawingSurface& surface =
        RCPtrDynamicCast<LGDIRenderContextInfo>(context)->GetCurrentSurface().GetSurface();
    int failures = 0;
    // Stops after five mismatches so that a broken render does not flood the output.
    for (int32_t y = 0; y < 40 && failures < 5; ++y)
        for (int32_t x = 0; x < 60 && failures < 5; ++x) {
            // Green is tested first because loose is drawn over the red child where they overlap.
            uint32_t want = Blue;
            if (x >= 25 && x < 45 && y >= 15 && y < 25)
                want = Green;
            else if (x >= 10 && x < 30 && y >= 10 && y < 20)
                want = Red;
            const uint32_t got = surface.GetPixel(x, y);
            if (got != want) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got << " instead of " << want;
                ++failures;
            }
        }
    renderer->RenderFinish(context);
    window->ReleaseCyclicReferences();
}

TEST(UIThreadDeathTest, ChangingAControlOffTheUIThreadAsserts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is an assertion, compiled out without debug assertions";
#else
    // The threadsafe style runs the statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::ControlTestApplication app;
    RCPtr<Testing::TestControl> control = PlaceControl({}, u"c", {0, 0, 10, 10});
    EXPECT_DEATH(
        {
            SetUIThread();
            std::thread other([&control] { control->SetVisible(false); });
            other.join();
        },
        "off the UI thread");
    // The recording happened in the child process only: this thread still passes.
    EXPECT_TRUE(IsUIThread());
#endif
}

} // namespace
} // namespace VQ
