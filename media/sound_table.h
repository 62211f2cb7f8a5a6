// The sounds a scene loaded, addressed by index from 1 (0 names no sound, as texture index 0
// names no texture). Indices are handed out lowest free first, like collection entries.
// Render thread only; the playing sound is shared with the player, which may still be mixing
// it on the audio device's thread when the table lets it go.
#pragma once
#include <memory>
#include <string>

#include "media/sound.h"

constexpr int kSoundSlots = 199;

class SoundTable {
  public:
    // Decodes the file and keeps it: its index, or -1 when the table is full, the file is not
    // a readable sound or its samples do not fit in memory. A refusal is reported on stderr
    // with its reason and counts as a failed run (platform::reportFileFailure); a sound kept
    // although cut short or damaged is named on stderr too.
    int load(const std::string& path);
    // Keeps an already decoded sound: its index, or -1 when the table is full.
    int add(std::shared_ptr<const Sound> sound);
    // The sound of an index, null for an index that names none (0, negative, beyond the table,
    // freed).
    std::shared_ptr<const Sound> at(int index) const;
    // Frees one sound; an index that names none is left alone.
    void remove(int index);
    void releaseAll();

  private:
    std::shared_ptr<const Sound> slots_[kSoundSlots];
};
