// The collection table: ranges, the lowest-empty-entry rule and the count rules.
#include "engine/collections.h"

#include <gtest/gtest.h>

namespace {

// `released` is shared by all elements and nothing resets it between tests, so a test that counts
// releases sets it to 0 first.
struct Tracked {
    static int released;
    int value;
};
int Tracked::released = 0;
// Frees the element as well as counting it, so a table given this function owns what is put into
// it.
void releaseTracked(Tracked* element) {
    ++Tracked::released;
    delete element;
}

TEST(Collections, RangesTileTheTableOfTwoThousandAndFourEntries) {
    int next = 0;
    for (const CollectionRange& range : kCollectionRanges) {
        // Each range has to start where the one before it ended, which rules out gaps and
        // overlaps. The sum must then come to the whole table.
        EXPECT_EQ(range.first, next);
        next = range.first + range.size;
    }
    EXPECT_EQ(next, kCollectionEntries);
    // Fixed positions, so that a change to one range's size shows up here as a shift of those
    // after it.
    EXPECT_EQ(rangeOf(CollectionKind::Light).first, 796);
    EXPECT_EQ(rangeOf(CollectionKind::Light).size, 8);
    EXPECT_EQ(rangeOf(CollectionKind::ScriptHost).first, 1604);
    EXPECT_EQ(rangeOf(CollectionKind::Framer).first, 1805);
}

TEST(Collections, CreationTakesTheLowestEmptyEntryAndDeletionRecounts) {
    Collections table;
    const CollectionKind kind = CollectionKind::SceneObject;
    for (int i = 0; i < 3; ++i) {
        int index = table.lowestEmpty(kind);
        ASSERT_EQ(index, i);
        table.put(kind, index, new Tracked{i}, releaseTracked);
    }
    EXPECT_EQ(table.count(kind), 3);
    Tracked::released = 0;
    // The count is the highest occupied index plus one, not the number of elements. With 0 and 2
    // left it stays 3; once 2 goes too, it passes over the hole at 1 and drops to 1.
    table.remove(kind, 1);
    EXPECT_EQ(Tracked::released, 1);
    EXPECT_EQ(table.count(kind), 3) << "deleting a middle entry keeps the count";
    EXPECT_EQ(table.lowestEmpty(kind), 1) << "the hole is filled next";
    table.remove(kind, 2);
    EXPECT_EQ(table.count(kind), 1);
    table.remove(kind, 2);  // an empty entry: still recounts, nothing released
    EXPECT_EQ(Tracked::released, 2);
    table.remove(kind, 0);
    EXPECT_EQ(table.count(kind), 0);
}

TEST(Collections, FullCollectionHasNoEmptyEntryAndOutOfRangeIndicesTouchNothing) {
    Collections table;
    for (int i = 0; i < 8; ++i) table.put(CollectionKind::Light, i, new Tracked{i}, releaseTracked);
    EXPECT_EQ(table.lowestEmpty(CollectionKind::Light), -1);
    EXPECT_EQ(table.count(CollectionKind::Light), 8);
    EXPECT_EQ(table.get<Tracked>(CollectionKind::Light, 8), nullptr);
    EXPECT_EQ(table.get<Tracked>(CollectionKind::Light, -1), nullptr);
    // Without a range check, index 8 would reach entry 796 + 8 = 804 and index -5 entry 791, both
    // of which belong to other collections.
    table.remove(CollectionKind::Light, 8);
    table.remove(CollectionKind::Light, -5);
    EXPECT_EQ(table.count(CollectionKind::Light), 8);
    EXPECT_EQ(table.count(CollectionKind::Water), 0) << "neighbouring range untouched";
    EXPECT_EQ(table.get<Tracked>(CollectionKind::Light, 7)->value, 7);
}

TEST(Collections, ReleaseAllReleasesEveryElementAndZeroesEveryCount) {
    Tracked::released = 0;
    {
        Collections table;
        table.put(CollectionKind::SceneObject, 5, new Tracked{5}, releaseTracked);
        table.put(CollectionKind::Framer, 198, new Tracked{6}, releaseTracked);
        table.put(CollectionKind::Bloom, 0, new Tracked{7}, releaseTracked);
        // A single element at index 198 makes the count 199, by the same rule of highest index
        // plus one.
        EXPECT_EQ(table.count(CollectionKind::Framer), 199);
        table.releaseAll();
        EXPECT_EQ(Tracked::released, 3);
        EXPECT_EQ(table.count(CollectionKind::SceneObject), 0);
        EXPECT_EQ(table.count(CollectionKind::Framer), 0);
        // Put in after `releaseAll`, so only the table's destructor, at the end of this block, can
        // bring the releases from 3 to 4.
        table.put(CollectionKind::Shadow, 0, new Tracked{8}, releaseTracked);
    }
    EXPECT_EQ(Tracked::released, 4) << "the table releases what it still holds when it goes";
}

// Counts in its destructor, which shows that an element was really deleted without a release
// function of the test's own.
struct Counted {
    static int destroyed;
    int value = 0;
    ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(Collections, CreateFillsTheLowestEmptyEntryAndDeletesByDefault) {
    Collections table;
    const CollectionKind kind = CollectionKind::Light;  // 8 entries
    table.put(kind, 0, new Counted, Collections::deleteElement<Counted>);
    // Leaves entry 1 empty between two occupied ones, so `create` has to fill the hole and not
    // append at 3.
    table.put(kind, 2, new Counted, Collections::deleteElement<Counted>);
    int seen = -1;
    int index = table.create<Counted>(kind, [&](Counted& element) {
        element.value = 7;
        seen = table.get<Counted>(kind, 1) == &element ? 1 : 0;
    });
    EXPECT_EQ(index, 1);
    EXPECT_EQ(seen, 1) << "init runs once the element is in its entry";
    EXPECT_EQ(table.get<Counted>(kind, 1)->value, 7);
    EXPECT_EQ(table.count(kind), 3);
    // Entries 0 to 2 are taken by now, so these five fill 3 to 7 and the collection is full.
    for (int i = 3; i < 8; ++i) table.create<Counted>(kind, [](Counted&) {});
    int calls = 0;
    EXPECT_EQ(table.create<Counted>(kind, [&](Counted&) { ++calls; }), -1);
    EXPECT_EQ(calls, 0) << "a full collection creates nothing";

    Counted::destroyed = 0;
    table.remove(kind, 1);
    EXPECT_EQ(Counted::destroyed, 1);
    Tracked::released = 0;
    EXPECT_EQ(table.create<Tracked>(kind, [](Tracked& element) { element.value = 3; },
                                    releaseTracked),
              1);
    table.remove(kind, 1);
    EXPECT_EQ(Tracked::released, 1) << "a given release function replaces the delete";
    table.releaseAll();
    // One was destroyed by the first `remove` and seven by `releaseAll`: entries 0 and 2 to 7.
    // Entry 1 had last held a `Tracked`, which is already gone.
    EXPECT_EQ(Counted::destroyed, 8);
}

TEST(Collections, TakeHandsTheElementOverWithoutReleasingIt) {
    Collections table;
    Tracked::released = 0;
    auto* element = new Tracked{1};
    // After `take` the caller owns the element and has to delete it. The entry is empty, so the
    // table's destructor will not release it a second time.
    table.put(CollectionKind::ScriptHost, 0, element, releaseTracked);
    EXPECT_EQ(table.take(CollectionKind::ScriptHost, 0), element);
    EXPECT_FALSE(table.occupied(CollectionKind::ScriptHost, 0));
    EXPECT_EQ(Tracked::released, 0);
    delete element;
}

}  // namespace
