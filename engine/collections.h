// The engine's table of 2004 collection entries: fixed ranges, one per kind of scene element,
// with the lowest-empty-entry rule for creation and one count per collection (one past the
// highest occupied entry).
//
// The table holds owning pointers of several element types. Each entry keeps the release
// function of its element, so releasing the whole table needs no knowledge of the types and
// no virtual functions; typed access goes through the kind's range.
#pragma once
#include <array>
#include <cstdint>

enum class CollectionKind : uint8_t {
    SceneObject,
    Shadow,
    Flare,
    Csg,
    Light,
    Water,
    Fluid,
    TexGfx,
    ParticleSystem,
    Skybox,
    Blur,
    Glow,
    Bloom,
    ScriptHost,
    Unused,
    Deform,
    Framer,
};
constexpr int kCollectionKindCount = 17;

struct CollectionRange {
    int first;
    int size;
    bool counted;  // single entries keep no count
};

// ORDER CollectionKind
constexpr CollectionRange kCollectionRanges[kCollectionKindCount] = {
    {0, 199, true},    {199, 199, true},  {398, 199, true},  {597, 199, true},  {796, 8, true},
    {804, 199, true},  {1003, 199, true}, {1202, 199, true}, {1401, 199, true}, {1600, 1, false},
    {1601, 1, false},  {1602, 1, false},  {1603, 1, false},  {1604, 1, false},  {1605, 1, false},
    {1606, 199, true}, {1805, 199, true},
};
constexpr int kCollectionEntries = 2004;

constexpr const CollectionRange& rangeOf(CollectionKind kind) {
    return kCollectionRanges[static_cast<int>(kind)];
}

struct CollectionEntry {
    void* element = nullptr;
    void (*release)(void*) = nullptr;
};

class Collections {
  public:
    Collections() = default;
    Collections(const Collections&) = delete;
    Collections& operator=(const Collections&) = delete;
    ~Collections() { releaseAll(); }

    // Element `index` (0-based within the kind), null when empty or outside the range.
    template <typename T>
    T* get(CollectionKind kind, int index) const {
        const CollectionRange& range = rangeOf(kind);
        if (index < 0 || index >= range.size) return nullptr;
        return static_cast<T*>(entries_[range.first + index].element);
    }
    bool occupied(CollectionKind kind, int index) const {
        const CollectionRange& range = rangeOf(kind);
        return index >= 0 && index < range.size && entries_[range.first + index].element;
    }

    // The lowest empty index of the kind, -1 when every entry is occupied.
    int lowestEmpty(CollectionKind kind) const;

    // Stores an element in an empty entry and raises the count when needed; the element is
    // released with `release` when the entry is emptied.
    template <typename T>
    void put(CollectionKind kind, int index, T* element, void (*release)(T*)) {
        putRaw(kind, index, element, reinterpret_cast<void (*)(void*)>(release));
    }
    // A new T in the lowest empty entry of `kind`, handed to `init(T&)` once it is in the
    // table; the entry index, or -1 (nothing created) when every entry is taken. The entry
    // releases it with `release`, a plain delete unless one is given.
    template <typename T, typename Init>
    int create(CollectionKind kind, Init&& init, void (*release)(T*) = deleteElement<T>) {
        int index = lowestEmpty(kind);
        if (index < 0) return -1;
        T* element = new T;
        put(kind, index, element, release);
        init(*element);
        return index;
    }
    template <typename T>
    static void deleteElement(T* element) {
        delete element;
    }

    // Takes the element out without releasing it; the count is recomputed.
    void* take(CollectionKind kind, int index);
    // Releases the element of an entry (if any), empties it and recomputes the count.
    void remove(CollectionKind kind, int index);
    // Releases every element of the table and sets every count to 0.
    void releaseAll();
    // Releases every element of one kind and sets its count to 0.
    void releaseKind(CollectionKind kind);

    int count(CollectionKind kind) const { return counts_[static_cast<int>(kind)]; }

  private:
    void putRaw(CollectionKind kind, int index, void* element, void (*release)(void*));
    void recount(CollectionKind kind);

    std::array<CollectionEntry, kCollectionEntries> entries_{};
    std::array<int, kCollectionKindCount> counts_{};
};
