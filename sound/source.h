// The source side of a sound channel: a RIFF WAVE file or an Ogg Vorbis
// stream at an offset of a file, opened, identified and read as PCM, pass by
// pass and, for music, part by part of a WSM track.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/waveconvert.h"
#include "sound/wsm.h"

namespace ondari {

enum class SourceKind { None = 0, PlainPcm = 1, Converted = 2, Vorbis = 3 };

class ChannelSource {
public:
    static constexpr int kReadBufBytes = 32000;
    static constexpr std::size_t kMaxFormatBytes = 274;
    static constexpr std::int32_t kLoopForever = 99;

    ChannelSource();
    ~ChannelSource();
    ChannelSource(const ChannelSource&) = delete;
    ChannelSource& operator=(const ChannelSource&) = delete;

    // Opens the stream at (offset, size) of a file and identifies it; size 0
    // takes the rest of the file. 0 or a source error.
    std::int32_t OpenSource(std::string_view path, std::int32_t offset, std::int32_t size);
    // Readies a play of loops passes from the stream's start. 0, srOpenFailed
    // or srOggReopenFailed.
    std::int32_t Start(std::int32_t loops);
    // Writes the next dst.size() bytes of output: data, from pass to pass and
    // part to part, then silence. Result: bytes of data (silence included for
    // converted data), or a negative error. LoopsLeft is at least 1 on entry
    // and 0 once the sound has ended.
    std::int32_t ReadRegion(std::span<std::uint8_t> dst);
    // Closes the file, the decoder and the conversion.
    void Close();

    // The WSM track played on the music channel (null for none).
    void SetTrack(std::shared_ptr<const WsmTables> tables, const TWSMTrackRec* track);
    const TWSMTrackRec* Track() const { return track_; }

    bool Ready() const { return ready_; }
    SourceKind Kind() const { return kind_; }
    std::int64_t DataBytes() const { return dataBytes_; }
    std::int64_t PlainBytes() const { return plainBytes_; }
    const plat::AudioFormat& OutFormat() const { return outFormat_; }
    std::int32_t LoopsLeft() const { return loopsLeft_; }
    void SetLoopsLeft(std::int32_t loops) { loopsLeft_ = loops; }
    int PartIndex() const { return partIndex_; }

private:
    std::int32_t IdentifySource();
    std::int32_t OpenWaveRiff();
    std::int32_t OpenOggStream();
    void CloseDecoder();
    std::int32_t ReadPlain(std::span<std::uint8_t> dst);
    std::int32_t ReadConverted(std::span<std::uint8_t> dst);
    std::int32_t ReadVorbis(std::span<std::uint8_t> dst);
    // Ends a pass; false when the sound is over (LoopsLeft 0).
    bool EndOfPass();
    bool OpenPart(int index);
    bool SeekDataStart();

    static std::size_t OggReadProc(void* ptr, std::size_t size, std::size_t count, void* source);
    static int OggSeekProc(void* source, ogg_int64_t offset, int whence);
    static int OggCloseProc(void* source);
    static long OggTellProc(void* source);

    SourceKind kind_ = SourceKind::None;
    bool ready_ = false;
    std::string fileName_;
    plat::File file_;
    std::int64_t sourceOffset_ = 0;
    std::vector<std::uint8_t> sourceFormat_;
    plat::AudioFormat outFormat_;
    std::int64_t dataStart_ = 0;
    std::int64_t dataBytes_ = 0;
    std::int64_t plainBytes_ = 0;
    std::int64_t bytesLeft_ = 0;
    std::int32_t loopsLeft_ = 1;
    std::int64_t passBytes_ = 0;  // output bytes of the current pass

    std::unique_ptr<plat::WaveConverter> converter_;
    std::vector<std::uint8_t> readBuf_;
    std::vector<std::uint8_t> converted_;  // converted bytes held over for the next read
    std::size_t pendingPos_ = 0;

    ov_callbacks oggCallbacks_{};
    OggVorbis_File oggFile_{};
    bool oggOpen_ = false;
    std::int64_t oggStart_ = 0;
    std::int64_t windowSize_ = 0;
    std::int64_t windowPos_ = 0;

    std::shared_ptr<const WsmTables> tables_;
    const TWSMTrackRec* track_ = nullptr;
    int partIndex_ = 0;
};

}  // namespace ondari
