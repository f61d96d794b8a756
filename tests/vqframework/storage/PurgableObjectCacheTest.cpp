/*
 * Tests PurgableObjectCache, a fixed-capacity table that maps keys to reference-counted object
 * slots. AcquireEntry returns the slot for a key. On a hit it returns the filed slot. On a miss it
 * takes an unassigned entry in table order or, once full, replaces an entry chosen by age, then
 * use count, then position, releasing that entry's object; the caller then fills the empty slot it
 * got back. A use clock advances on each acquisition and stamps lastUse and useCount, and
 * ResetEntry, Purge and PurgeStale empty slots while their keys stay filed. CachedObject appends
 * its key to a shared string when deleted, so each test can see exactly which objects a step
 * released.
 */
#include "vqframework/storage/PurgableObjectCache.h"

#include "FragileKey.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ {
namespace {

// A cached object that logs its key when it is deleted.
class CachedObject : public LRefCountedObject {
public:
    // A null deletions pointer turns logging off.
    CachedObject(char key, std::string* deletions) : m_key(key), m_deletions(deletions) {}
    // Deletion appends the key letter, so the string records deletions in the order they happened.
    ~CachedObject() override
    {
        if (m_deletions)
            *m_deletions += m_key;
    }
    char GetKey() const { return m_key; }

private:
    char m_key;
    std::string* m_deletions;
};

// The letter itself serves as the int32 key the cache files entries under.
int32_t KeyOfLetter(const char& letter) { return letter; }

using LetterCache = PurgableObjectCache<CachedObject, char, int32_t, &KeyOfLetter, 8, &GetBits<8, 4, int32_t>>;

// Lets a test read the books and wind the clock, which would otherwise take 2^32 acquisitions.
class InspectableCache : public LetterCache {
public:
    using LetterCache::LetterCache;
    // Gives direct access to an entry's object, id, lastUse and useCount.
    Entry& EntryAt(int32_t position) { return m_entries[static_cast<size_t>(position)]; }
    // Returns a reference, so a test can move the clock next to the 32-bit wrap.
    uint32_t& Clock() { return m_useClock; }
};

class PurgableObjectCacheTest : public testing::Test {
protected:
    // Acquires as an owner does: an empty slot gets a new object. Returns the slot.
    RCPtr<CachedObject>* Use(LetterCache& cache, char key, bool reset = false)
    {
        // The returned reference points into the cache's table, so tests compare slot addresses to
        // tell which entry was chosen.
        RCPtr<CachedObject>& slot = cache.AcquireEntry(key, reset);
        // Only an empty slot is filled, so a hit keeps the object it already holds.
        if (slot.IsEmpty())
            slot = new CachedObject(key, &deletions);
        return &slot;
    }

    std::string deletions;
};

TEST_F(PurgableObjectCacheTest, ANewKeyInAFullCacheTakesTheLeastRecentlyUsedEntry)
{
    struct Case {
        int32_t capacity;
        const char* acquisitions;
        char newKey;
        char replaced;
    };
    const Case cases[] = {
        {2, "AB", 'C', 'A'},
        {2, "ABA", 'C', 'B'},
        {1, "A", 'B', 'A'},
        {3, "ABCBA", 'D', 'C'},
        {3, "ABCAAAAB", 'D', 'C'},
        {4, "ABCDDCBA", 'E', 'D'},
    };
    // As a worked case, capacity 3 with "ABCAAAAB" stamps C at 3, A at 7 and B at 8, so C is the
    // oldest and is replaced by D.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acquisitions);
        deletions.clear();
        LetterCache cache(c.capacity);
        std::map<char, RCPtr<CachedObject>*> slots;
        for (const char* key = c.acquisitions; *key; ++key)
            slots[*key] = Use(cache, *key);

        // The replaced slot comes back empty, and its old object is deleted at that moment.
        RCPtr<CachedObject>& slot = cache.AcquireEntry(c.newKey, false);

        EXPECT_TRUE(slot.IsEmpty());
        EXPECT_EQ(&slot, slots[c.replaced]);
        EXPECT_EQ(deletions, std::string(1, c.replaced));
        // ResetEntry returns 1 for a key that is no longer filed and 0 for each key that still is.
        EXPECT_EQ(cache.ResetEntry(c.replaced), 1);
        for (const auto& [key, keySlot] : slots) {
            if (key != c.replaced) {
                EXPECT_EQ(cache.ResetEntry(key), 0) << key;
            }
        }
    }
}

TEST_F(PurgableObjectCacheTest, AHitReturnsTheSameFilledSlotUntilReset)
{
    InspectableCache cache(4);
    RCPtr<CachedObject>* a = Use(cache, 'A');
    const CachedObject* object = a->Get();
    Use(cache, 'B');
    Use(cache, 'A');

    RCPtr<CachedObject>& again = cache.AcquireEntry('A', false);
    EXPECT_EQ(&again, a);
    EXPECT_EQ(again.Get(), object);
    // A was acquired three times in total: two Use calls and this AcquireEntry.
    EXPECT_EQ(cache.EntryAt(0).useCount, 3u);

    // A reset acquisition is the fifth acquisition overall. It empties and deletes the object,
    // stamps lastUse 5, and restarts useCount at 1.
    RCPtr<CachedObject>& reset = cache.AcquireEntry('A', true);
    EXPECT_EQ(&reset, a);
    EXPECT_TRUE(reset.IsEmpty());
    EXPECT_EQ(deletions, "A");
    EXPECT_EQ(cache.EntryAt(0).useCount, 1u);
    EXPECT_EQ(cache.EntryAt(0).lastUse, 5u);
}

TEST_F(PurgableObjectCacheTest, NewKeysTakeUnassignedEntriesInTableOrder)
{
    InspectableCache cache(3);
    RCPtr<CachedObject>* slots[] = {Use(cache, 'A'), Use(cache, 'B'), Use(cache, 'C')};
    for (int32_t position = 0; position < 3; ++position) {
        EXPECT_EQ(slots[position], &cache.EntryAt(position).object);
        EXPECT_EQ(cache.EntryAt(position).id, 'A' + position);
        // The clock starts at 0 and advances before stamping, so the first three acquisitions get
        // 1, 2 and 3.
        EXPECT_EQ(cache.EntryAt(position).lastUse, static_cast<uint32_t>(position + 1));
    }
}

TEST_F(PurgableObjectCacheTest, ResetEntryEmptiesAKnownKeyWhichStaysFiled)
{
    InspectableCache cache(3);
    RCPtr<CachedObject>* a = Use(cache, 'A');
    Use(cache, 'B');
    Use(cache, 'C');

    // An unknown key returns 1, deletes nothing, and leaves the clock at 3.
    EXPECT_EQ(cache.ResetEntry('Z'), 1);
    EXPECT_EQ(deletions, "");
    EXPECT_EQ(cache.Clock(), 3u);

    EXPECT_EQ(cache.ResetEntry('B'), 0);
    EXPECT_EQ(deletions, "B");
    // A reset zeroes both counters but keeps B filed in its entry.
    EXPECT_EQ(cache.EntryAt(1).useCount, 0u);
    EXPECT_EQ(cache.EntryAt(1).lastUse, 0u);

    // A is older, but the emptied entry goes first.
    RCPtr<CachedObject>& d = cache.AcquireEntry('D', false);
    EXPECT_EQ(&d, &cache.EntryAt(1).object);
    // D now occupies B's entry, so B is no longer filed.
    EXPECT_EQ(cache.ResetEntry('B'), 1);

    EXPECT_EQ(cache.ResetEntry('A'), 0);
    RCPtr<CachedObject>& hit = cache.AcquireEntry('A', false);
    EXPECT_EQ(&hit, a);
    // A reset key is still filed, so acquiring it is a hit on its original, now empty, slot.
    EXPECT_TRUE(hit.IsEmpty());
}

TEST_F(PurgableObjectCacheTest, ReplacementPrefersTheOldestThenFewerUsesThenTheLowerPosition)
{
    struct State {
        bool filled;
        uint32_t lastUse;
        uint32_t useCount;
    };
    struct Case {
        const char* name;
        uint32_t clock;
        std::vector<State> entries;
        int32_t chosen;
    };
    // Age is clock minus lastUse in uint32 arithmetic. Across the wrap: 3 - 0xFFFFFFFE is 5, older
    // than 2 or 1. Maximal age: 5 - 6 is 0xFFFFFFFF, the largest age of all, so the entry with the
    // highest stamp is chosen. An empty entry wins even over an older filled one.
    const Case cases[] = {
        {"oldest", 10, {{true, 9, 1}, {true, 3, 9}, {true, 7, 1}}, 1},
        {"empty before older", 10, {{true, 2, 1}, {false, 0, 0}, {true, 1, 1}}, 1},
        {"equal age, fewer uses", 10, {{true, 4, 5}, {true, 4, 2}, {true, 8, 1}}, 1},
        {"equal age and uses, lower position", 10, {{true, 8, 1}, {true, 4, 2}, {true, 4, 2}}, 1},
        {"only the latest", 10, {{true, 10, 7}}, 0},
        {"across the wrap", 3, {{true, 1, 1}, {true, 0xFFFFFFFE, 1}, {true, 2, 1}}, 1},
        {"maximal age", 5, {{true, 4, 1}, {true, 6, 1}, {true, 5, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t capacity = static_cast<int32_t>(c.entries.size());
        InspectableCache cache(capacity);
        for (int32_t position = 0; position < capacity; ++position) {
            Use(cache, static_cast<char>('A' + position));
            const State& state = c.entries[static_cast<size_t>(position)];
            auto& entry = cache.EntryAt(position);
            // Releasing the object turns this entry into an empty one, which the "empty before
            // older" case needs.
            if (!state.filled)
                entry.object.Release();
            entry.lastUse = state.lastUse;
            entry.useCount = state.useCount;
        }
        // The clock is set last so every age is measured against the case's clock and not against
        // the stamps the Use calls left.
        cache.Clock() = c.clock;

        RCPtr<CachedObject>& slot = cache.AcquireEntry('Z', false);

        EXPECT_EQ(&slot, &cache.EntryAt(c.chosen).object);
        EXPECT_EQ(cache.EntryAt(c.chosen).id, 'Z');
        EXPECT_EQ(cache.ResetEntry(static_cast<char>('A' + c.chosen)), 1);
    }
}

TEST_F(PurgableObjectCacheTest, AgesStayRightWhenTheClockWraps)
{
    InspectableCache cache(4);
    cache.Clock() = 0xFFFFFFFD;
    Use(cache, 'A');
    Use(cache, 'B');
    Use(cache, 'C');
    Use(cache, 'D');
    // The clock advances before each stamp: A gets 0xFFFFFFFE, B 0xFFFFFFFF, C 0 and D 1, and the
    // later acquisition of A gets 2.
    EXPECT_EQ(cache.EntryAt(0).lastUse, 0xFFFFFFFEu);
    EXPECT_EQ(cache.EntryAt(3).lastUse, 1u);
    Use(cache, 'A');

    // At clock 3 the ages are B 4, C 3, D 2 and A 1, so B is replaced even though its stamp is the
    // highest.
    RCPtr<CachedObject>& slot = cache.AcquireEntry('E', false);

    EXPECT_EQ(&slot, &cache.EntryAt(1).object);
    EXPECT_EQ(deletions, "B");
}

TEST_F(PurgableObjectCacheTest, UseCountStopsAtItsMaximum)
{
    InspectableCache cache(1);
    Use(cache, 'A');
    cache.EntryAt(0).useCount = 0xFFFFFFFE;
    Use(cache, 'A');
    Use(cache, 'A');
    // The use count saturates at 0xFFFFFFFF instead of wrapping to 0.
    EXPECT_EQ(cache.EntryAt(0).useCount, 0xFFFFFFFFu);
}

TEST_F(PurgableObjectCacheTest, PurgeEmptiesExactlyTheEntriesLastUsedBeforeTheMark)
{
    InspectableCache cache(5);
    for (char key : std::string("ABCD"))
        Use(cache, key);
    cache.AcquireEntry('E', false);

    // Last uses A 1, B 2, C 3, D 4; E was acquired at 5 but never filled.
    EXPECT_EQ(cache.Purge(3), 2u);

    EXPECT_EQ(deletions, "AB");
    // A purged entry's lastUse is reset to 0.
    EXPECT_EQ(cache.EntryAt(0).lastUse, 0u);
    EXPECT_EQ(cache.EntryAt(2).lastUse, 3u);
    EXPECT_FALSE(cache.EntryAt(2).IsEmpty());
    // Purged keys stay filed: acquiring one is a hit on an empty slot.
    EXPECT_EQ(&cache.AcquireEntry('A', false), &cache.EntryAt(0).object);
    // Nothing filled is left before the mark, so a second purge returns 0.
    EXPECT_EQ(cache.Purge(3), 0u);
}

TEST_F(PurgableObjectCacheTest, PurgeComparesWithTheMarkAcrossTheWrap)
{
    InspectableCache cache(2);
    cache.Clock() = 0xFFFFFFFE;
    Use(cache, 'A');
    Use(cache, 'B');
    // A is stamped 0xFFFFFFFF and B 0.
    EXPECT_EQ(cache.EntryAt(1).lastUse, 0u);

    // The mark 0xFFFFFFF0 lies before both stamps in wrap-aware order, so nothing is purged.
    EXPECT_EQ(cache.Purge(0xFFFFFFF0), 0u);
    // With mark 0, A at 0xFFFFFFFF counts as before it across the wrap, while B at 0 does not.
    EXPECT_EQ(cache.Purge(0), 1u);
    EXPECT_EQ(deletions, "A");
}

TEST_F(PurgableObjectCacheTest, PurgeStaleDropsWhatWasNotAcquiredSinceThePreviousPurge)
{
    InspectableCache cache(4);
    Use(cache, 'A');
    Use(cache, 'B');
    Use(cache, 'C');

    // The first call purges nothing; the stamps at this point are A 1, B 2 and C 3.
    EXPECT_EQ(cache.PurgeStale(), 0u);
    EXPECT_EQ(deletions, "");

    Use(cache, 'B');
    // B is acquired again at 4. The purge then takes A at 1 but keeps C at 3, consistent with
    // using the clock at the previous call, 3, as a strict mark.
    EXPECT_EQ(cache.PurgeStale(), 1u);
    // C was the last acquisition before the first purge and so lives one period more.
    EXPECT_EQ(deletions, "A");

    Use(cache, 'D');
    // With mark 4, C at 3 is purged, while B at 4 and D at 5 are kept.
    EXPECT_EQ(cache.PurgeStale(), 1u);
    EXPECT_EQ(deletions, "AC");
    EXPECT_FALSE(cache.EntryAt(1).IsEmpty());
    EXPECT_FALSE(cache.EntryAt(3).IsEmpty());
}

TEST_F(PurgableObjectCacheTest, AReplacedObjectHeldElsewhereLivesOn)
{
    LetterCache cache(1);
    RCPtr<CachedObject> held = *Use(cache, 'A');
    // The held copy adds a second reference to the cached object.
    EXPECT_EQ(held->GetRefCount(), 2);

    Use(cache, 'B');

    EXPECT_EQ(deletions, "");
    // Replacing the entry drops only the cache's reference, so the object survives, still keyed
    // 'A'.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->GetKey(), 'A');
}

TEST_F(PurgableObjectCacheTest, DestructionReleasesEveryCachedObject)
{
    {
        LetterCache cache(3);
        Use(cache, 'A');
        Use(cache, 'B');
        Use(cache, 'C');
    }
    // All three objects are deleted on destruction, in table order.
    EXPECT_EQ(deletions, "ABC");
}

TEST(PurgableObjectCache, RejectsACapacityBelowOne)
{
    // Zero, negative and INT32_MIN capacities all throw std::invalid_argument.
    for (int32_t capacity : {0, -1, INT32_MIN})
        EXPECT_THROW(LetterCache cache(capacity), std::invalid_argument) << capacity;
}

// A key whose copy fails on demand, as an index that cannot grow would.
using CopyFailingKey = test::BasicFragileKey<true>;

// Wraps the letter in the key type whose copy can be made to throw.
CopyFailingKey FragileKeyOf(const char& letter) { return CopyFailingKey(letter); }

using FragileCache = PurgableObjectCache<CachedObject, char, CopyFailingKey, &FragileKeyOf, 8, &CopyFailingKey::Bits>;

TEST_F(PurgableObjectCacheTest, AFailedAcquisitionLeavesTheCacheAsItWas)
{
    struct Case {
        int32_t capacity;
        const char* filled;
    };
    // Not yet full, and full so that the new key would replace an entry.
    const Case cases[] = {{3, "AB"}, {2, "AB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        deletions.clear();
        FragileCache cache(c.capacity);
        std::map<char, const CachedObject*> objects;
        for (const char* key = c.filled; *key; ++key) {
            RCPtr<CachedObject>& slot = cache.AcquireEntry(*key, false);
            slot = new CachedObject(*key, &deletions);
            objects[*key] = slot.Get();
        }

        // Copying X's key now throws std::runtime_error. The flag is cleared right after, so the
        // checks that follow can copy keys again.
        CopyFailingKey::s_failing = 'X';
        EXPECT_THROW(cache.AcquireEntry('X', false), std::runtime_error);
        CopyFailingKey::s_failing = 0;

        // No object was deleted, so even in the full case the victim was not released before the
        // key copy failed.
        EXPECT_EQ(deletions, "");
        for (const auto& [key, object] : objects)
            EXPECT_EQ(cache.AcquireEntry(key, false).Get(), object) << key;
        // X was never filed: ResetEntry answers 1 until X has been acquired successfully.
        EXPECT_EQ(cache.ResetEntry('X'), 1);
        EXPECT_TRUE(cache.AcquireEntry('X', false).IsEmpty());
        EXPECT_EQ(cache.ResetEntry('X'), 0);
    }
}

// Keys that hold a counted pointer: the entry keeps its key, and with it a reference to the
// source, while it is filed under it.
class SourceBitmap : public virtual LRefCountedObject {
public:
    // The object's address as an integer, used for hashing.
    uintptr_t GetHandle() const { return reinterpret_cast<uintptr_t>(this); }
};

struct SizedBitmapKey {
    ConstRCPtr<SourceBitmap> bitmap;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const SizedBitmapKey& other) const
    {
        return bitmap == other.bitmap && width == other.width && height == other.height;
    }
    static uint32_t GetHashBits(const SizedBitmapKey& key)
    {
        // Takes eight bits of the address above its low four; an empty bitmap hashes to 0.
        return key.bitmap.IsEmpty() ? 0 : static_cast<uint32_t>(key.bitmap->GetHandle() >> 4) & 0xff;
    }
    // The key is its own index, so each entry stores a full copy, counted bitmap pointer included.
    static SizedBitmapKey GetSelf(const SizedBitmapKey& key) { return key; }
};

using SizedBitmapCache = PurgableObjectCache<CachedObject, SizedBitmapKey, SizedBitmapKey, &SizedBitmapKey::GetSelf, 8,
                                             &SizedBitmapKey::GetHashBits>;

TEST_F(PurgableObjectCacheTest, AnEntryHoldsItsSourceUntilItIsGivenAnotherKey)
{
    RCPtr<SourceBitmap> bitmap = new SourceBitmap;
    RCPtr<SourceBitmap> other = new SourceBitmap;
    {
        // Capacity 1 means every new key replaces the single entry.
        SizedBitmapCache cache(1);
        cache.AcquireEntry({bitmap, 10, 20}, false) = new CachedObject('a', &deletions);
        const int32_t whileFiled = bitmap->GetRefCount();
        // The filed key's copy holds a reference to the bitmap.
        EXPECT_GT(whileFiled, 1);

        // Same bitmap, other size: another key.
        EXPECT_TRUE(cache.AcquireEntry({bitmap, 10, 21}, false).IsEmpty());
        EXPECT_EQ(deletions, "a");
        cache.AcquireEntry({bitmap, 10, 21}, false) = new CachedObject('b', &deletions);

        EXPECT_EQ(cache.ResetEntry({bitmap, 10, 21}), 0);
        // Resetting deletes 'b', but the key stays filed and so keeps its reference to the bitmap.
        EXPECT_EQ(bitmap->GetRefCount(), whileFiled);
        // Both purges return 0 because the slot is already empty; the key and its reference
        // remain.
        EXPECT_EQ(cache.PurgeStale() + cache.PurgeStale(), 0u);
        EXPECT_EQ(bitmap->GetRefCount(), whileFiled);

        cache.AcquireEntry({other, 10, 21}, false);
        // Filing a key with the other bitmap releases the last hold on the first bitmap.
        EXPECT_EQ(bitmap->GetRefCount(), 1);
        EXPECT_GT(other->GetRefCount(), 1);
    }
    // Destroying the cache releases the reference held by the remaining key.
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(deletions, "ab");
}

// A drawn shape that may be destroyed while its entry lives: it is filed under a serial number
// given at construction, never under its address, which a later shape may reuse.
class ShapeDouble {
public:
    // Serials count up from 1 with each construction.
    ShapeDouble() : m_serial(++s_lastSerial) {}
    // The serial, not the address, is the key the cache files the shape under.
    static int32_t GetHandle(const ShapeDouble& shape) { return shape.m_serial; }

private:
    int32_t m_serial;
    static inline int32_t s_lastSerial = 0;
};

using ShapeCache = PurgableObjectCache<CachedObject, ShapeDouble, int32_t, &ShapeDouble::GetHandle, 8,
                                       &GetBits<8, 4, int32_t>>;

TEST_F(PurgableObjectCacheTest, AShapeMadeAfterAnotherDiedNeverMeetsItsObject)
{
    ShapeCache cache(16);
    auto first = std::make_unique<ShapeDouble>();
    cache.AcquireEntry(*first, false) = new CachedObject('s', &deletions);
    first.reset();

    auto second = std::make_unique<ShapeDouble>();
    // The second shape may reuse the first one's address, but its new serial misses. With capacity
    // 16 there is no replacement, so 's' is not deleted.
    EXPECT_TRUE(cache.AcquireEntry(*second, false).IsEmpty());
    EXPECT_EQ(deletions, "");
}

} // namespace
} // namespace VQ
