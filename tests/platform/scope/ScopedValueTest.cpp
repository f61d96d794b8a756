#include "platform/scope/ScopedValue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace VQ::Platform {
namespace {

static_assert(!std::is_copy_constructible_v<ScopedValue<bool>> && !std::is_move_constructible_v<ScopedValue<bool>>,
              "a copy or a move would put the value back twice");

// Whatever the flag held before, the scope sees the new value and the old one comes back: an inner
// scope that sets what an outer one already set must not clear it for the rest of the outer one.
TEST(ScopedValueTest, SetsForTheScopeAndPutsBackWhatWasThere)
{
    struct Case {
        bool before;
        bool value;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
        bool flag = c.before;
        {
            const ScopedValue guard(flag, c.value);
            EXPECT_EQ(c.value, flag);
            EXPECT_EQ(c.before, guard.Saved());
        }
        EXPECT_EQ(c.before, flag) << "before " << c.before << ", value " << c.value;
    }
}

TEST(ScopedValueTest, NestedScopesUnwindInOrder)
{
    bool busy = false;
    {
        const ScopedValue outer(busy, true);
        {
            const ScopedValue inner(busy, true);
            EXPECT_TRUE(inner.Saved());
        }
        EXPECT_TRUE(busy);
        EXPECT_FALSE(outer.Saved());
    }
    EXPECT_FALSE(busy);
}

TEST(ScopedValueTest, PutsBackWhenTheScopeThrows)
{
    std::string mode = "idle";
    EXPECT_THROW(
        {
            const ScopedValue guard(mode, std::string("dragging"));
            throw std::runtime_error("listener failed");
        },
        std::runtime_error);
    EXPECT_EQ("idle", mode);
}

} // namespace
} // namespace VQ::Platform
