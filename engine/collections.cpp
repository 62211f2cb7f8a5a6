/*
 * Maps a kind and a 0-based index onto one flat array through the kind's range, so Water index 5
 * is entry 804 + 5 = 809. The index is checked against the range size first, since a larger one
 * would land in the next kind's entries. Storing can only raise a kind's count, while taking or
 * removing an element rescans the range for it.
 */
#include "engine/collections.h"

int Collections::lowestEmpty(CollectionKind kind) const {
    const CollectionRange& range = rangeOf(kind);
    for (int i = 0; i < range.size; ++i) {
        if (!entries_[range.first + i].element) return i;
    }
    return -1;
}

// An element already in the entry is released before it is overwritten. With an index outside the
// range nothing is stored, and the element stays with the caller. With a count of 3, storing at
// index 5 makes it 6 and storing at index 1 leaves it.
void Collections::putRaw(CollectionKind kind, int index, void* element, void (*release)(void*)) {
    const CollectionRange& range = rangeOf(kind);
    if (index < 0 || index >= range.size) return;
    CollectionEntry& entry = entries_[range.first + index];
    if (entry.element && entry.release) entry.release(entry.element);
    entry.element = element;
    entry.release = release;
    int& count = counts_[static_cast<int>(kind)];
    if (range.counted && element && index >= count) count = index + 1;
}

void* Collections::take(CollectionKind kind, int index) {
    const CollectionRange& range = rangeOf(kind);
    if (index < 0 || index >= range.size) return nullptr;
    CollectionEntry& entry = entries_[range.first + index];
    void* element = entry.element;
    // The release function goes with the entry, so from here the caller owns the element.
    entry = CollectionEntry{};
    recount(kind);
    return element;
}

void Collections::remove(CollectionKind kind, int index) {
    const CollectionRange& range = rangeOf(kind);
    if (index < 0 || index >= range.size) return;
    CollectionEntry entry = entries_[range.first + index];
    // Empty the entry before releasing, so a release that looks at the table sees it gone.
    entries_[range.first + index] = CollectionEntry{};
    if (entry.element && entry.release) entry.release(entry.element);
    recount(kind);
}

void Collections::releaseKind(CollectionKind kind) {
    const CollectionRange& range = rangeOf(kind);
    for (int i = 0; i < range.size; ++i) {
        CollectionEntry entry = entries_[range.first + i];
        entries_[range.first + i] = CollectionEntry{};
        if (entry.element && entry.release) entry.release(entry.element);
    }
    counts_[static_cast<int>(kind)] = 0;
}

// Kinds go in enum order, so scene objects are gone before shadows or waters are released.
void Collections::releaseAll() {
    for (int kind = 0; kind < kCollectionKindCount; ++kind) {
        releaseKind(static_cast<CollectionKind>(kind));
    }
}

// The last occupied index wins: with 0 and 2 occupied the count is 3, gaps included. An empty
// range gives -1 + 1 = 0.
void Collections::recount(CollectionKind kind) {
    const CollectionRange& range = rangeOf(kind);
    if (!range.counted) return;
    int highest = -1;
    for (int i = 0; i < range.size; ++i) {
        if (entries_[range.first + i].element) highest = i;
    }
    counts_[static_cast<int>(kind)] = highest + 1;
}
