/*
 * Keeps decoded sounds in a fixed array of shared pointers, where load() decodes a file and add()
 * puts the result in the first empty slot, whose number plus one is the index that at() and
 * remove() turn back into a slot.
 */
#include "media/sound_table.h"

#include <new>

#include "media/sound_decoder.h"
#include "platform/report.h"

int SoundTable::load(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::shared_ptr<Sound> sound;
    std::string error, warning;
    try {
        sound = std::make_shared<Sound>();
    } catch (const std::bad_alloc&) {
        // `sound` stays null here, so the next test reports this text the same way as a failed
        // decode.
        error = "out of memory";
    }
    if (!sound || !decodeSoundFile(path, *sound, error, warning)) {
        platform::reportFileFailure("sound", name + ": " + error + "; not loaded");
        return -1;
    }
    if (!warning.empty()) platform::warn("sound", name + ": " + warning);
    int index = add(std::move(sound));
    if (index < 0) platform::reportFileFailure("sound", name + ": every sound entry is taken");
    return index;
}

int SoundTable::add(std::shared_ptr<const Sound> sound) {
    for (int slot = 0; slot < kSoundSlots; ++slot) {
        if (slots_[slot]) continue;
        slots_[slot] = std::move(sound);
        return slot + 1;
    }
    return -1;
}

std::shared_ptr<const Sound> SoundTable::at(int index) const {
    if (index < 1 || index > kSoundSlots) return nullptr;
    return slots_[index - 1];
}

void SoundTable::remove(int index) {
    if (index >= 1 && index <= kSoundSlots) slots_[index - 1].reset();
}

void SoundTable::releaseAll() {
    for (auto& slot : slots_) slot.reset();
}
