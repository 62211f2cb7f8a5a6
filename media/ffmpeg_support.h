// Small pieces every user of FFmpeg's libraries here needs: the text of an error code, a
// file's extension in lower case, and the send/receive loop that encodes a frame into a file.
#pragma once
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// FFmpeg's words for an error code.
std::string ffmpegError(int code);

// What follows the last '.' of the last path component, in lower case; empty without one.
std::string lowerExtension(const std::string& path);

// Sends `frame` (null flushes the encoder) and writes every packet the encoder gives back into
// `format` as packets of `stream`. 0, or the FFmpeg error code of the step that failed.
int encodeIntoFile(AVCodecContext* codec, AVFrame* frame, AVStream* stream, AVFormatContext* format,
                   AVPacket* packet);
