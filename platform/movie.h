// Movie playback: an MPEG file decoded into a 24-bit picture of the caller's
// size, each frame handed out when the movie's clock reaches it, the sound
// played through the movie's own audio device.
//
// The caller polls: play(), then update() once per frame until it reports the
// end (or stop()). Decoding happens inside update(); only the sound device's
// callback runs on another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace plat {

class Clock;

// Where a movie's sound goes.
enum class MovieSound {
    Device,  // its own audio device; silent when none can be opened
    Pulled,  // no device: the caller takes the samples with pullSound()
    Off,     // the sound is not decoded
};

struct MovieOptions {
    int width = 800;   // size of the picture the frames are scaled to
    int height = 600;
    MovieSound sound = MovieSound::Device;
    // Time for a movie without sound (or once its sound has run out); null
    // means the system clock. Not owned; it must outlive the movie.
    Clock* clock = nullptr;
};

// Why a movie could not be opened.
enum class MovieFailure {
    None,
    Path,          // the game path is not valid text
    OpenFile,      // missing, unreadable or not a movie the demuxer knows
    NoVideo,       // no video stream
    VideoDecoder,  // no decoder for the video stream, or it failed to open
    Picture,       // the picture buffer or the scaler could not be set up
};

// One picture: BGR24, rows stored bottom-up with Stride bytes each (a multiple
// of 4), as the engine's surfaces are.
struct MoviePicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::span<const std::uint8_t> pixels;
    // Row y counted from the top.
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride; }
};

enum class MovieUpdate {
    Unchanged,  // the current picture is still the right one
    NewFrame,   // picture() holds a new frame
    Ended,      // the last frame has been shown for its time and the sound played out
};

class Movie {
public:
    // Opens the file at a game path (resolved with plat::resolvePath). Null on
    // failure, with the reason in *failure when it is given.
    static std::unique_ptr<Movie> open(std::string_view gamePath, const MovieOptions& options,
                                       MovieFailure* failure = nullptr);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Starts (or restarts) from time 0. False when the start could not be sought.
    bool play();
    // Ends playback early; the sound stops at once. update() then reports Ended.
    void stop();
    bool playing() const;

    // Decodes up to the movie's clock and reports what changed.
    MovieUpdate update();
    // The picture of the latest frame shown (black before the first).
    MoviePicture picture() const;
    // Number of the frame in picture(), counted from 0; -1 before the first.
    int frameNumber() const;
    // The movie's clock in milliseconds from its start.
    std::uint32_t clockMs();

    // Whether the movie's sound is decoded and has somewhere to go.
    bool hasSound() const;
    // MovieSound::Pulled only: moves up to out.size() / 2 stereo frames of
    // 16-bit sound into out (interleaved) and advances the sound clock by
    // them. Returns the number of frames moved; 0 when nothing is buffered.
    std::size_t pullSound(std::span<std::int16_t> out);
    // Sample rate of the sound in pullSound() and on the device (0 without sound).
    int soundRate() const;

private:
    struct Impl;
    explicit Movie(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
