/*
 * Feeds one shared sound, scaled by the volume, into buffers that a caller or the audio device
 * asks for. play() swaps the sound and rewinds under the mutex, and mix() holds the same mutex for
 * a whole buffer, so a change of sound or volume takes effect between two buffers, not inside one.
 * The device reaches mix() through pull(), which startLiveOutput() registers with `this`; the
 * output therefore has to be closed before the object goes, as the destructor does.
 */
#include "media/sound_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio_output.h"
#include "platform/report.h"

SoundPlayer::~SoundPlayer() {
    closeLiveOutput();
}

void SoundPlayer::play(std::shared_ptr<const Sound> sound) {
    // A sound without frames would have the mixer go round its end for ever.
    if (sound && sound->frames() == 0) sound = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    sound_ = std::move(sound);
    position_ = 0;
}

void SoundPlayer::stop() {
    play(nullptr);
}

void SoundPlayer::setVolume(float volume) {
    if (std::isnan(volume)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

float SoundPlayer::volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

void SoundPlayer::setLooping(bool looping) {
    std::lock_guard<std::mutex> lock(mutex_);
    looping_ = looping;
}

bool SoundPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sound_ != nullptr;
}

bool SoundPlayer::isPlaying(const Sound* sound) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sound && sound_.get() == sound;
}

// With 100 frames left of a looping 1000-frame sound and 256 wanted, the first pass copies 100 and
// rewinds, and the second copies 156 and leaves the position there.
void SoundPlayer::mix(float* stereo, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    int written = 0;
    while (written < frames && sound_) {
        const int64_t left = sound_->frames() - position_;
        const int run = static_cast<int>(std::min<int64_t>(left, frames - written));
        const float* from = sound_->samples.data() + position_ * kSoundChannels;
        float* to = stereo + static_cast<int64_t>(written) * kSoundChannels;
        for (int i = 0; i < run * kSoundChannels; ++i) to[i] = from[i] * volume_;
        written += run;
        position_ += run;
        if (position_ < sound_->frames()) continue;
        // The end: round again, or let the sound go (it stays in its table).
        position_ = 0;
        if (!looping_) sound_.reset();
    }
    // Without a loop the rest of the buffer is silence; with no sound at all that is the whole
    // buffer.
    std::fill(stereo + static_cast<int64_t>(written) * kSoundChannels,
              stereo + static_cast<int64_t>(frames) * kSoundChannels, 0.0f);
}

bool SoundPlayer::startLiveOutput() {
    if (output_) return true;
    // A failed attempt is remembered, so later calls neither retry nor log again until
    // closeLiveOutput() clears the flag.
    if (outputTried_) return false;
    outputTried_ = true;
    std::string error;
    output_ = platform::openAudioOutput(kSoundRate, &SoundPlayer::pull, this, error);
    if (!output_) platform::verboseLog("sound", "music plays nowhere: " + error);
    return output_ != nullptr;
}

void SoundPlayer::closeLiveOutput() {
    platform::closeAudioOutput(output_);
    output_ = nullptr;
    outputTried_ = false;
}

void SoundPlayer::pull(void* player, float* stereo, int frames) {
    static_cast<SoundPlayer*>(player)->mix(stereo, frames);
}
