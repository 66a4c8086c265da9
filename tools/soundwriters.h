// Writers of sound fixtures: tones, RIFF WAVE files (PCM and mu-law), Ogg
// Vorbis streams and WSM music files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Interleaved samples in -1..1 of a sine tone per channel (frequency 0: silence).
std::vector<float> sineTone(int channels, int rate, double seconds, double freqLeft, double freqRight = 0.0,
                            double amplitude = 0.5);

// The samples as little-endian PCM: 8-bit unsigned or 16-bit signed.
std::vector<std::uint8_t> encodePcm(int bits, const std::vector<float>& samples);

// A RIFF WAVE file of PCM data.
std::vector<std::uint8_t> writeWavePcm(int channels, int rate, int bits, const std::vector<std::uint8_t>& data);
inline std::vector<std::uint8_t> writeWavePcm(int channels, int rate, int bits, const std::vector<float>& samples) {
    return writeWavePcm(channels, rate, bits, encodePcm(bits, samples));
}

// A RIFF WAVE file of G.711 mu-law data (format tag 7).
std::vector<std::uint8_t> writeWaveMuLaw(int channels, int rate, const std::vector<float>& samples);

// A RIFF WAVE file of mono IMA ADPCM data (format tag 0x11) in blocks of
// blockAlign bytes; the last block is padded with silence.
std::vector<std::uint8_t> writeWaveImaAdpcm(int rate, int blockAlign, const std::vector<float>& samples);

// A RIFF WAVE file from a format chunk payload and data as given (for damaged fixtures).
std::vector<std::uint8_t> writeWaveRaw(const std::vector<std::uint8_t>& formatChunk,
                                       const std::vector<std::uint8_t>& data, std::uint32_t dataSizeField);

// An Ogg Vorbis stream encoded through libvorbisenc.
std::vector<std::uint8_t> writeOggVorbis(int channels, int rate, const std::vector<float>& samples,
                                         float quality = 0.4f);

struct WsmPartDef {
    int loops = 1;
    int stream = 0;  // index into the streams given to writeWsm
};

struct WsmTrackDef {
    std::string label;
    std::string name;
    std::vector<WsmPartDef> parts;
    int partCount = -1;  // -1: the number of parts
};

// A WSM music file: header, track table, a wave table of one record per
// stream, then the streams. Part 0 refers to its stream through the wave
// table, later parts by offset and size.
std::vector<std::uint8_t> writeWsm(const std::vector<WsmTrackDef>& tracks,
                                   const std::vector<std::vector<std::uint8_t>>& streams);

}  // namespace tools
