// A list box of 10,000 items, as the editor's longest lists could grow: loading, sorting, scrolling by
// a page and selecting must each fit in one frame at 60 Hz (16.7 ms). Each is set beside the bare work
// it wraps (the same texts in a plain vector, sorted by the same comparison; the rows' texts set
// directly), so the figures read as the list's own cost over the data it moves.
#include "bench/ControlTreeBenchSupport.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace VQ;
using namespace VQ::Bench;

// Texts makes this many items. The scroll and select benchmarks work around item 5000, half way
// through.
constexpr uint32_t ItemCount = 10000;
// 30 rows of 15 pixels in a client area of 450.
constexpr int RowsShown = 30;

// Every string 7 pixels a character and every line 15, as a UI font roughly measures.
class BenchMetrics : public LMeasurementRenderer {
public:
    // Fixed metrics for any font, so measuring does no font work and every row measures the same.
    VQRESULT GetFontMetrics(const ConstRCPtr<LFont>&, int32_t& lineHeight, int32_t& ascent, int32_t& descent) override
    {
        lineHeight = 15;
        ascent = -12;
        descent = 3;
        return S_OK;
    }
    RectT<float> MeasureString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>&) override
    {
        // Width grows by 7 per character and height is always 15. For example, a 13-character text
        // measures 91 x 15.
        return {0, 0, 7.0f * float(text.GetLength()), 15};
    }
};

// Inherits BenchApplication's constructor, so it registers itself the same way, and replaces only
// the measurement renderer.
class ListBenchApplication final : public BenchApplication {
public:
    using BenchApplication::BenchApplication;
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override { return metrics; }
    // Created once per application and returned on every call.
    RCPtr<LMeasurementRenderer> metrics{new BenchMetrics()};
};

// Builds a 1024 x 768 root holding a 300 x 450 list box at (10, 10). The list's template row is
// client-wide and 15 pixels high, which gives the 30 rows shown.
std::string ListSkin()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Varquen_Skin_Definitions>"
           "<Application Name=\"PresetEditor\"/>"
           "<Colorizers><Colorizer Name=\"C\" ColorType=\"SolidFill\" Color=\"0xFF333333\"/></Colorizers>"
           "<Parts><Part Name=\"P\" Width=\"8\" Height=\"8\" ResizeType=\"Tile\" ColorizerName=\"C\""
           " ColorizerAlphaMod=\"1\"/></Parts>"
           "<Looks><Look Name=\"Text\"><ClientPart Name=\"P\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
           " OffsetBottom=\"0\"/><TextProperties TextLeftRel=\"0\" TextLeftAbs=\"2\" TextRightRel=\"1\""
           " TextRightAbs=\"-2\" TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\""
           " TextBottomAbs=\"0\" TextVAlign=\"0.5\" TextForegroundPart=\"P\"/></Look></Looks>"
           "<LookLists><LookList Name=\"One\" NumLooks=\"1\"><Look Name=\"Text\" Index=\"0\"/></LookList>"
           "<LookList Name=\"Rows\" NumLooks=\"14\">" +
           [] {
               std::string looks;
               // Fourteen entries that all name "Text", so any row look index from 0 to 13 draws
               // the same text look.
               for (int i = 0; i < 14; ++i)
                   looks += "<Look Name=\"Text\" Index=\"" + std::to_string(i) + "\"/>";
               return looks;
           }() +
           "</LookList></LookLists><Skins><Skin Name=\"Skin1\" FontName=\"Arial\" FontSize=\"9\">"
           "<SubControl Name=\"root\" Class=\"Bench.Control\" XPositionAbs=\"0\" YPositionAbs=\"0\""
           " XSizeAbs=\"1024\" YSizeAbs=\"768\"><Skin Name=\"S\" LookList=\"One\"/>"
           "<SubControl Name=\"list\" Class=\"Framework.ListBox\" XPositionAbs=\"10\" YPositionAbs=\"10\""
           " XSizeAbs=\"300\" YSizeAbs=\"450\"><Skin Name=\"S\" LookList=\"One\"/>"
           "<SubControl Name=\"templateItem\" Class=\"Framework.ListBoxItem\" XPositionAbs=\"0\" YPositionAbs=\"0\""
           " XSizeToControl=\"Client\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"15\"><Skin Name=\"S\" LookList=\"Rows\"/>"
           "</SubControl></SubControl></SubControl></Skin></Skins></Varquen_Skin_Definitions>";
}

// The texts: unsorted, mixed case, of the editor's kind ("Pad 12 Note", "channel 7").
std::vector<LControl::String> Texts()
{
    std::vector<LControl::String> texts;
    texts.reserve(ItemCount);
    // A fixed seed gives every run, and every benchmark in it, the same sequence of texts.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < ItemCount; ++i) {
        // A linear congruential step whose result wraps modulo 2^32 in uint32_t.
        seed = seed * 1103515245u + 12345u;
        const char* words[] = {"Pad ", "pad ", "Channel ", "channel ", "Knob ", "CC "};
        // Higher bits choose the word and a number below 1000, and the appended index keeps each
        // text distinct, as in "channel 417 item 9".
        const std::string text = words[(seed >> 16) % 6] + std::to_string((seed >> 8) % 1000) + " item " +
                                 std::to_string(i);
        texts.emplace_back(text.c_str());
    }
    return texts;
}

// The list box built from the skin in a window; empty on any failure.
struct ListFixture {
    RCPtr<LControlFactory> factory;
    // Owned through a raw pointer and deleted last in the destructor.
    ListBenchApplication* application = nullptr;
    RCPtr<LRootWindow> window;
    RCPtr<LControl> root;
    RCPtr<LListBox> list;

    // The factory is parsed and both the bench and framework classes are registered before
    // anything is created. The window has no renderer and no OS services, so the list is laid out
    // but never painted.
    ListFixture()
    {
        factory = RCPtr<LControlFactory>(new LControlFactory(String(u"PresetEditor")));
        const std::string document = ListSkin();
        if (factory->ParseXML(document.data(), int32_t(document.size())) != S_OK)
            return;
        factory->SetCurrentSkinIndex(0);
        factory->RegisterControlCreateFunction(String(u"Bench.Control"), &CreateBenchControl);
        // Makes "Framework.ListBox" and "Framework.ListBoxItem", which the skin names, available
        // to the factory.
        RegisterFrameworkControls(*factory);
        // Created only after the factory is filled, so it registers an application whose factory
        // can already create every class in the skin.
        application = new ListBenchApplication(factory.Get());
        window = LRootWindow::Create(RCPtr<LRenderer>(), nullptr);
        factory->CreateTopLevelControl(root, String(u"root"), window.Get());
        if (!root)
            return;
        // Lays out the tree so the list has its 300 x 450 size before Usable counts its rows.
        root->UpdateLayout();
        const RCPtr<LControl>& found = root->FindChild(String(u"list"));
        // The cast gives null if "list" is not an LListBox, and Usable then fails.
        list = RCPtr<LListBox>(found ? dynamic_cast<LListBox*>(found.Get()) : nullptr);
    }
    ListFixture(const ListFixture&) = delete;
    ListFixture& operator=(const ListFixture&) = delete;
    // The list and root are closed and released before the application is deleted, so it stays
    // registered while they close.
    ~ListFixture()
    {
        list.Release();
        if (root)
            root->Close();
        root.Release();
        window.Release();
        delete application;
    }

    // 450 / 15 = 30. Fewer row controls means the layout did not give the list its full height.
    bool Usable() const { return list && list->GetItemControlCount() >= uint32_t(RowsShown); }

    // Starts from an empty list and appends each item at the current count, so the items keep the
    // order of `texts`.
    void Load(const std::vector<LControl::String>& texts)
    {
        list->RemoveAllItems();
        for (const LControl::String& text : texts)
            list->InsertItem(list->GetItemCount(), RCPtr<LRefCountedObject>(LListBox::TextItem::Create(text).Get()));
    }
};

void ListBoxLoad(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    const std::vector<LControl::String> texts = Texts();
    for (auto _ : state) {
        fixture.Load(texts);
        // Reading the content width keeps the load's result in use.
        benchmark::DoNotOptimize(fixture.list->GetContentWidth());
        // Emptying the list is left out of the timing, so each timed load starts from an empty
        // list.
        state.PauseTiming();
        fixture.list->RemoveAllItems();
        state.ResumeTiming();
    }
}
BENCHMARK(ListBoxLoad)->Unit(benchmark::kMillisecond);

// The peer: the same texts wrapped into records of a plain vector.
void PlainVectorLoad(benchmark::State& state)
{
    const std::vector<LControl::String> texts = Texts();
    for (auto _ : state) {
        // The vector and its records are built afresh each round.
        std::vector<ListBoxItemRecord> records;
        for (const LControl::String& text : texts) {
            ListBoxItemRecord record;
            record.data = RCPtr<LRefCountedObject>(LListBox::TextItem::Create(text).Get());
            records.push_back(std::move(record));
        }
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(PlainVectorLoad)->Unit(benchmark::kMillisecond);

void ListBoxSort(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    const std::vector<LControl::String> texts = Texts();
    for (auto _ : state) {
        // Reloading puts back the unsorted order outside the timing, so only SortItems is measured
        // and every round sorts the same input.
        state.PauseTiming();
        fixture.Load(texts);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.list->SortItems());
    }
}
BENCHMARK(ListBoxSort)->Unit(benchmark::kMillisecond);

// The peer: the texts alone sorted by the same comparison.
void PlainVectorSort(benchmark::State& state)
{
    const std::vector<LControl::String> texts = Texts();
    for (auto _ : state) {
        // A fresh copy each round, so every sort starts from the unsorted order.
        std::vector<LControl::String> copy = texts;
        std::sort(copy.begin(), copy.end(), [](const LControl::String& a, const LControl::String& b) {
            // CompareTextNoCase is negative when a comes first, and this turns it into the strict
            // ordering std::sort needs.
            return LListBox::CompareTextNoCase(a, b) < 0;
        });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(PlainVectorSort)->Unit(benchmark::kMillisecond);

// A page down and back up: two offsets, each rebinding every row.
void ListBoxScrollPage(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    fixture.Load(Texts());
    // One page is 30 rows. With 15-pixel items it is 450 pixels, and an offset of 5000 * 15 =
    // 75000 puts item 5000 at the top.
    const double page = double(RowsShown) * fixture.list->GetItemHeight();
    double offset = 5000 * double(fixture.list->GetItemHeight());
    for (auto _ : state) {
        fixture.list->SetScrollOffset({0, offset + page});
        fixture.list->SetScrollOffset({0, offset});
        benchmark::DoNotOptimize(fixture.list->GetFirstShownIndex());
    }
    // Each round ends back at the starting offset, so item 5000 must be first. Otherwise the
    // offsets did not fall on whole rows, and the figures are not reported.
    if (fixture.list->GetFirstShownIndex() != 5000)
        state.SkipWithError("the list did not scroll by rows");
    // Two scrolls per round.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ListBoxScrollPage)->Unit(benchmark::kMicrosecond);

// The peer: the same rows given their new texts directly, twice.
void RowsSetDirectly(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    fixture.Load(Texts());
    const uint32_t rows = fixture.list->GetItemControlCount();
    for (auto _ : state) {
        // Row k shows item 5030 + k and then 5000 + k, matching the two offsets ListBoxScrollPage
        // sets.
        for (uint32_t first : {5000u + RowsShown, 5000u})
            for (uint32_t k = 0; k < rows; ++k)
                fixture.list->GetItemControl(k)->SetText(fixture.list->GetItemText(first + k));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(RowsSetDirectly)->Unit(benchmark::kMicrosecond);

// Selecting an item alone, alternately two in view of each other.
void ListBoxSelect(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    fixture.Load(Texts());
    // Items 5000 and 5010 are ten apart, within one page, and each round selects the one that was
    // not selected last.
    int32_t item = 5000;
    for (auto _ : state) {
        item = item == 5000 ? 5010 : 5000;
        // The result is kept so the call is not dropped.
        benchmark::DoNotOptimize(fixture.list->SelectItem(item, -1, true));
    }
}
BENCHMARK(ListBoxSelect)->Unit(benchmark::kMicrosecond);

// The peer: the two records' values set, which is the least a selection does.
void ValuesSetDirectly(benchmark::State& state)
{
    ListFixture fixture;
    if (!fixture.Usable()) {
        state.SkipWithError("the list box was not built");
        return;
    }
    fixture.Load(Texts());
    uint32_t item = 5000;
    for (auto _ : state) {
        // The item selected last is cleared to 0 and the other is set to 1, the two value changes
        // an alternating selection makes.
        fixture.list->SetItemValue(item, 0.0);
        item = item == 5000 ? 5010 : 5000;
        fixture.list->SetItemValue(item, 1.0);
    }
}
BENCHMARK(ValuesSetDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
