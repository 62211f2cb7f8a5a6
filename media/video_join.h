// One video made of chunks recorded apart (frame ranges of one run, each a video the engine
// recorded and starting with a keyframe), with the whole run's sound from a soundtrack WAV.
//
// The pictures are copied as they are, never decoded: every packet of every chunk, in order,
// each stamped with its place in the whole, so frame k plays at k / rate and no frame is lost or
// doubled at a seam. The chunks must agree on their codec and its parameters (size, pixel
// format, colour tags, extradata) and rate, and each must hold one picture per frame in
// order; a chunk that does not is refused by name before anything is written, or (a damaged
// packet found while copying) the join fails.
//
// The sound is encoded once for the whole video, fed to the same encoder as a recording feeds
// it, one frame's share at a time, so the joined file's sound decodes to the same samples as
// the sound of one recording of those frames. The soundtrack is a WAV file, stereo 48 kHz,
// float (--float-sound: every sample of the engine's mix) or 16-bit (a PNG sequence's
// soundtrack.wav), as long as the frames give to within one frame's share; a small difference
// is cut off or made up with silence at the end.
//
// The video is written under a temporary name beside the output and takes the output's name
// only when it is whole: a join that fails (also one that SIGINT or SIGTERM ends, once
// catchStopSignals is on) leaves no file under that name, and an older file there stays as
// it was.
#pragma once
#include <string>
#include <vector>

struct VideoJoin {
    std::string output;               // .mp4, .mkv, .mov or .webm
    std::string sound;                // the soundtrack WAV; empty: a video without sound
    std::vector<std::string> chunks;  // in the order they play
};

// What a finished join holds.
struct JoinedVideo {
    long frames = 0;
    int rateNumerator = 0, rateDenominator = 1;
    std::string note;  // how a slightly longer or shorter soundtrack was fitted; empty if exact
};

// Writes `join.output`. False with a sentence in `error`, naming the chunk or file at fault.
bool joinVideo(const VideoJoin& join, JoinedVideo& joined, std::string& error);
