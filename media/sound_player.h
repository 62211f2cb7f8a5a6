// The scene's music: one sound at a time, played from its start, at a volume, once or looping.
//
// Two clocks can drive it. Live (a run at real time), the audio device pulls mix() on its own
// thread as it needs samples, so the music starts as soon as the command runs and keeps the
// device's pace. Under a fixed step (--fixed-step, --fps, --record) no device is opened: the
// recorder calls mix() once per drawn frame for exactly that frame's span of samples (step ms
// * 48 frames at a whole-millisecond step, the rounded share of the rate otherwise), so the
// music follows scene time and a recording carries it in sync, frame for frame.
//
// The render thread changes what plays; the device thread only mixes. One mutex guards the
// little state they share (the sound, the position, the volume, the loop flag), held only for
// a copy, so the device never waits long.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/sound.h"

namespace platform {
struct AudioOutput;
}

class SoundPlayer {
  public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays `sound` from its start, replacing what plays; null stops.
    void play(std::shared_ptr<const Sound> sound);
    void stop();
    // 0 (silent) to 1 (as decoded), clamped; NaN leaves the volume as it was.
    void setVolume(float volume);
    float volume() const;
    // When looping, the sound starts again at its end instead of falling silent.
    void setLooping(bool looping);
    bool isPlaying() const;
    bool isPlaying(const Sound* sound) const;

    // Writes the next `frames` stereo frames of what plays, at the volume (silence when
    // nothing plays, and after the end of a sound that does not loop), and moves on.
    void mix(float* stereo, int frames);

    // Opens the audio device at the first call and keeps it open; false (with a --verbose
    // line, once) when there is none: the music then plays nowhere.
    bool startLiveOutput();
    bool liveOutputOpen() const { return output_ != nullptr; }
    void closeLiveOutput();

  private:
    static void pull(void* player, float* stereo, int frames);

    mutable std::mutex mutex_;
    std::shared_ptr<const Sound> sound_;
    int64_t position_ = 0;  // the next frame of sound_
    float volume_ = 1.0f;
    bool looping_ = false;

    platform::AudioOutput* output_ = nullptr;  // render thread only
    bool outputTried_ = false;
};
