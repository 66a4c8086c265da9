/*
 * Turns a WAVE or Ogg Vorbis stream lying inside a file into PCM regions of the size the caller
 * asks for. OpenSource identifies the stream and records its format and extent, Start opens the
 * handles and sets the pass counters, and ReadRegion hands the work to the reader for that kind.
 * When a reader runs out of data it calls EndOfPass, which rewinds, moves to the next track part
 * or ends the sound. All kinds share one file handle, and closing the Vorbis decoder closes that
 * handle too, so later steps reopen it when needed.
 */
#include "sound/source.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/riff.h"
#include "sound/results.h"

namespace ondari {
namespace {

constexpr std::uint16_t kFormatPcm = 1;

}  // namespace

ChannelSource::ChannelSource() {
    // These static functions get the object back through the pointer given to ov_open_callbacks,
    // so the object must stay at its address while the decoder is open.
    oggCallbacks_.read_func = &ChannelSource::OggReadProc;
    oggCallbacks_.seek_func = &ChannelSource::OggSeekProc;
    oggCallbacks_.close_func = &ChannelSource::OggCloseProc;
    oggCallbacks_.tell_func = &ChannelSource::OggTellProc;
}

ChannelSource::~ChannelSource() { Close(); }

void ChannelSource::CloseDecoder() {
    // The flag makes repeated calls harmless and keeps ov_clear away from a decoder that was never
    // opened.
    if (oggOpen_) {
        ov_clear(&oggFile_);  // closes the file through the close callback
        oggOpen_ = false;
    }
}

void ChannelSource::Close() {
    // The decoder goes first because clearing it calls back into file_. The name, format and
    // extents survive, so Start can reopen the source.
    CloseDecoder();
    file_.close();
    converter_.reset();
    converted_.clear();
    pendingPos_ = 0;
}

void ChannelSource::SetTrack(std::shared_ptr<const WsmTables> tables, const TWSMTrackRec* track) {
    // The shared reference keeps the record that track points to alive; a null track releases it.
    tables_ = track ? std::move(tables) : nullptr;
    track_ = track;
}

std::int32_t ChannelSource::OpenSource(std::string_view path, std::int32_t offset, std::int32_t size) {
    Close();
    fileName_ = std::string(path);
    sourceOffset_ = offset;
    file_ = plat::File::openRead(fileName_);
    if (!file_) return srOpenFailed;
    // Size 0 takes the rest of the file from the offset.
    windowSize_ = size != 0 ? size : std::max<std::int64_t>(file_.size() - offset, 0);
    // The position set here is where IdentifySource reads its four signature bytes. The window
    // size limits Vorbis reads only; WAVE data takes its length from its chunk.
    if (offset < 0 || size < 0 || file_.seek(offset) != offset) {
        file_.close();
        return srReadFailed;
    }
    return IdentifySource();
}

std::int32_t ChannelSource::IdentifySource() {
    // Cleared first, so every failing path leaves the source not ready.
    ready_ = false;
    std::uint8_t magic[4];
    const std::int64_t got = file_.read(magic, 4);
    if (got < 0) {
        file_.close();
        return srReadFailed;
    }
    if (got < 4) {
        file_.close();
        return srBadWave;
    }
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        // OpenWaveRiff works on a handle of its own; Start opens file_ again for reading the data.
        file_.close();
        const std::int32_t r = OpenWaveRiff();
        if (r != srOk) return r;
        ready_ = true;
        return srOk;
    }
    if (std::memcmp(magic, "OggS", 4) == 0) {
        oggStart_ = sourceOffset_;
        // This is a trial open to learn the format and length, undone below. A failure can return
        // a libvorbisfile code such as OV_EREAD instead of a sound result.
        const std::int32_t r = OpenOggStream();
        if (r != srOk) {
            file_.close();
            return r;
        }
        CloseDecoder();
        file_.close();
        kind_ = SourceKind::Vorbis;
        ready_ = true;
        return srOk;
    }
    file_.close();
    return srUnsupportedFormat;
}

std::int32_t ChannelSource::OpenWaveRiff() {
    plat::File file = plat::File::openRead(fileName_);
    if (!file) return srOpenFailed;
    const std::int64_t fileSize = file.size();
    const auto riff = plat::openRiffForm(file, sourceOffset_, "WAVE");
    if (!riff) return srBadWave;
    // A form that claims more than the file holds is searched only up to the end of the file.
    const std::int64_t limit = std::min(riff->end(), fileSize);
    // The extra 4 bytes step over the form type, "WAVE", to the first chunk.
    const auto fmt = plat::findRiffChunk(file, riff->dataPos + 4, limit, "fmt ");
    // The fields read below take 2+2+4+4+2+2 = 16 bytes, hence the minimum.
    if (!fmt || fmt->size < 16) return srBadWave;
    // A longer format chunk keeps only the bytes the format record can hold.
    sourceFormat_.resize(std::min<std::size_t>(fmt->size, kMaxFormatBytes));
    if (file.seek(fmt->dataPos) != fmt->dataPos || !file.readExact(sourceFormat_)) return srBadWave;
    // The search starts after the format chunk, so a data chunk placed before it is not found.
    const auto data = plat::findRiffChunk(file, fmt->end(), limit, "data");
    if (!data) return srBadWave;
    dataStart_ = data->dataPos;
    // The data is what the file holds, whatever the chunk claims.
    dataBytes_ = std::clamp<std::int64_t>(fileSize - dataStart_, 0, data->size);
    // Only the plain PCM branch sets this again; other kinds report 0.
    plainBytes_ = 0;

    plat::ByteReader format(sourceFormat_);
    const std::uint16_t tag = format.u16();
    const int channels = format.u16();
    const int rate = static_cast<int>(format.u32());
    // These four bytes are the average byte rate, which is not used here.
    format.skip(4);
    const int blockAlign = format.u16();
    const int bits = format.u16();
    converter_.reset();
    if (tag == kFormatPcm) {
        kind_ = SourceKind::PlainPcm;
        outFormat_ = plat::AudioFormat{channels, rate, bits};
        plainBytes_ = dataBytes_;
        return srOk;
    }
    kind_ = SourceKind::Converted;
    converter_ = plat::WaveConverter::open(sourceFormat_, outFormat_);
    if (!converter_) return srUnsupportedFormat;
    // Source chunks are whole blocks of about 32000 bytes.
    const int chunk = blockAlign <= 2 ? kReadBufBytes : blockAlign * (kReadBufBytes / blockAlign + 1);
    // With blocks of 1024 bytes, 32000 / 1024 is 31, so the buffer takes 32 blocks, or 32768
    // bytes. Blocks of 2 bytes or less use 32000 as it is, which also keeps a zero block size out
    // of the division.
    readBuf_.resize(static_cast<std::size_t>(chunk));
    converted_.clear();
    pendingPos_ = 0;
    return srOk;
}

std::int32_t ChannelSource::OpenOggStream() {
    if (file_.seek(oggStart_) != oggStart_) return OV_EREAD;
    // The window position must agree with the seek above before the library makes its first
    // callback.
    windowPos_ = 0;
    const int r = ov_open_callbacks(this, &oggFile_, nullptr, 0, oggCallbacks_);
    if (r < 0) return r;
    oggOpen_ = true;
    const vorbis_info* info = ov_info(&oggFile_, -1);
    const ogg_int64_t total = ov_pcm_total(&oggFile_, -1);
    if (!info || info->channels < 1) {
        CloseDecoder();
        return OV_EBADHEADER;
    }
    // The total counts samples per channel and is negative when unknown, which is taken as 0. For
    // stereo, 44100 samples give 44100 * 2 * 2 = 176400 bytes.
    dataBytes_ = std::max<ogg_int64_t>(total, 0) * info->channels * 2;
    plainBytes_ = 0;
    outFormat_ = plat::AudioFormat{info->channels, static_cast<int>(info->rate), 16};
    return srOk;
}

std::size_t ChannelSource::OggReadProc(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto& self = *static_cast<ChannelSource*>(source);
    // Reads stop at the window's end, which the library sees as the end of the stream even if the
    // file goes on. With a window of 1000 and position 900, a request for 500 bytes gets at most
    // 100.
    const std::int64_t room = self.windowSize_ - self.windowPos_;
    if (room <= 0 || size == 0) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(std::min<std::size_t>(size * count, 1u << 30)), room));
    const std::int64_t got = self.file_.read(ptr, n);
    if (got <= 0) return 0;
    self.windowPos_ += got;
    return static_cast<std::size_t>(got);
}

int ChannelSource::OggSeekProc(void* source, ogg_int64_t offset, int whence) {
    auto& self = *static_cast<ChannelSource*>(source);
    std::int64_t target = 0;
    switch (whence) {
    case SEEK_SET: target = self.oggStart_ + offset; break;
    case SEEK_CUR: target = self.oggStart_ + self.windowPos_ + offset; break;
    // The library counts from the stream's start, not the file's. With a start of 5000 and a
    // window of 2000, SEEK_END with offset 0 goes to file position 7000 and window position 2000.
    case SEEK_END: target = self.oggStart_ + self.windowSize_ + offset; break;
    default: return -1;
    }
    // A target before the stream is refused; one past the window is accepted, and reads there
    // return 0.
    if (target < self.oggStart_ || self.file_.seek(target) != target) return -1;
    self.windowPos_ = target - self.oggStart_;
    return 0;
}

int ChannelSource::OggCloseProc(void* source) {
    static_cast<ChannelSource*>(source)->file_.close();
    return 0;
}

long ChannelSource::OggTellProc(void* source) {
    auto& self = *static_cast<ChannelSource*>(source);
    const std::int64_t pos = self.file_.tell();
    if (pos < 0) return -1;
    // Takes the position from the file itself and brings windowPos_ back in line with it: file
    // position 5300 with a start of 5000 reports 300.
    self.windowPos_ = pos - self.oggStart_;
    return static_cast<long>(self.windowPos_);
}

bool ChannelSource::SeekDataStart() {
    // Starts a pass of WAVE data afresh: the full byte count is restored and converted bytes left
    // from before are dropped. Vorbis rewinds through its decoder instead.
    bytesLeft_ = dataBytes_;
    converted_.clear();
    pendingPos_ = 0;
    return file_.seek(dataStart_) == dataStart_;
}

std::int32_t ChannelSource::Start(std::int32_t loops) {
    // Counts above 99 become 99, which EndOfPass treats as endless, and a negative count becomes a
    // single pass.
    loopsLeft_ = loops > kLoopForever ? kLoopForever : (loops < 0 ? 1 : loops);
    partIndex_ = 0;
    passBytes_ = 0;
    if (kind_ == SourceKind::Vorbis) {
        // Closing an open decoder also closes the file, so it has to come before the check that
        // reopens it.
        CloseDecoder();
        if (!file_) file_ = plat::File::openRead(fileName_);
        if (!file_ || OpenOggStream() != srOk) return srOggReopenFailed;
        return srOk;
    }
    if (!file_) file_ = plat::File::openRead(fileName_);
    if (!file_) return srOpenFailed;
    // A stop closed the conversion; a new play opens it again.
    if (kind_ == SourceKind::Converted && !converter_) {
        converter_ = plat::WaveConverter::open(sourceFormat_, outFormat_);
        if (!converter_) return srOpenFailed;
    }
    if (converter_) {
        std::vector<std::uint8_t> discard;
        // Output still held from an interrupted play is drained and thrown away, so it is not
        // heard at the new start.
        converter_->finish(discard);
    }
    if (!SeekDataStart()) return srOpenFailed;
    return srOk;
}

bool ChannelSource::OpenPart(int index) {
    const TWSMPartRec& part = track_->Parts[index];
    CloseDecoder();
    converter_.reset();
    // A part with a loop count of 0 or less still plays once.
    loopsLeft_ = std::max(part.Loops, 1);
    passBytes_ = 0;
    // The kind found so far decides how the part is opened, so a Vorbis track needs Vorbis in its
    // later parts too.
    if (kind_ == SourceKind::Vorbis) {
        if (!file_) file_ = plat::File::openRead(fileName_);
        oggStart_ = part.Offset;
        windowSize_ = part.Size;
        return file_ && part.Offset >= 0 && part.Size > 0 && OpenOggStream() == srOk;
    }
    // Every part plays through the buffer made for the first part's format.
    const plat::AudioFormat bufferFormat = outFormat_;
    sourceOffset_ = part.Offset;
    // This call overwrites kind_ and outFormat_, which is why the buffer's format was saved first.
    if (OpenWaveRiff() != srOk) return false;
    // Plain PCM is copied to the buffer unchanged, so a part in another format cannot play and
    // ends the track.
    if (kind_ == SourceKind::PlainPcm && !(outFormat_ == bufferFormat)) {
        outFormat_ = bufferFormat;
        return false;
    }
    outFormat_ = bufferFormat;
    if (!file_) file_ = plat::File::openRead(fileName_);
    return file_ && SeekDataStart();
}

bool ChannelSource::EndOfPass() {
    // A pass that yielded nothing is not repeated: the stream is empty.
    if (passBytes_ == 0) loopsLeft_ = std::min(loopsLeft_, 1);
    // With 2 loops, the first pass leaves 1 and rewinds; the second leaves 0 and falls through to
    // the next part. The value 99 is not lowered, so it repeats without end.
    if (loopsLeft_ < kLoopForever) --loopsLeft_;
    passBytes_ = 0;
    if (loopsLeft_ > 0) {
        if (kind_ == SourceKind::Vorbis) {
            if (ov_pcm_seek(&oggFile_, 0) == 0) return true;
        } else if (SeekDataStart()) {
            return true;
        }
    }
    // At most one part is tried per call: if it fails to open, the sound ends instead of skipping
    // ahead. A failed rewind also arrives here.
    while (track_ && partIndex_ + 1 < track_->PartCount) {
        ++partIndex_;
        if (OpenPart(partIndex_)) return true;
        break;
    }
    loopsLeft_ = 0;
    return false;
}

std::int32_t ChannelSource::ReadRegion(std::span<std::uint8_t> dst) {
    switch (kind_) {
    case SourceKind::PlainPcm: return ReadPlain(dst);
    case SourceKind::Converted: return ReadConverted(dst);
    case SourceKind::Vorbis: return ReadVorbis(dst);
    default: return srUnsupportedFormat;
    }
}

// A pass ends with its last byte, also when that byte fills the region: the
// sound is then over with this region, not with the next.
std::int32_t ChannelSource::ReadPlain(std::span<std::uint8_t> dst) {
    std::size_t written = 0;
    for (;;) {
        // Remaining data is tested before a full region. If 100 bytes are left for a 100-byte
        // region, the loop comes round once more, finds none left and ends the pass in this same
        // call.
        if (bytesLeft_ > 0) {
            if (written == dst.size()) break;
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::int64_t>({static_cast<std::int64_t>(dst.size() - written), kReadBufBytes, bytesLeft_}));
            const std::int64_t got = file_.read(dst.data() + written, want);
            if (got < 0) return srReadFailed;
            if (got == 0) {
                bytesLeft_ = 0;  // the file ends before its data chunk does
                continue;
            }
            written += static_cast<std::size_t>(got);
            bytesLeft_ -= got;
            passBytes_ += got;
            continue;
        }
        if (!EndOfPass()) {
            // The silence is not added to the result, so the caller learns how much real data the
            // region holds.
            std::memset(dst.data() + written, outFormat_.silenceByte(), dst.size() - written);
            break;
        }
    }
    return static_cast<std::int32_t>(written);
}

std::int32_t ChannelSource::ReadConverted(std::span<std::uint8_t> dst) {
    std::size_t written = 0;
    for (;;) {
        // Bytes left from the previous call go out first. Converted chunks rarely match the region
        // size, and pendingPos_ marks how far the current one has been used.
        if (pendingPos_ < converted_.size()) {
            if (written == dst.size()) break;
            const std::size_t n = std::min(converted_.size() - pendingPos_, dst.size() - written);
            std::memcpy(dst.data() + written, converted_.data() + pendingPos_, n);
            pendingPos_ += n;
            written += n;
            continue;
        }
        converted_.clear();
        pendingPos_ = 0;
        if (bytesLeft_ > 0 && converter_) {
            // No new chunk is read once the region is full, as there would be no room to deliver
            // it.
            if (written == dst.size()) break;
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(readBuf_.size()), bytesLeft_));
            const std::int64_t got = file_.read(readBuf_.data(), want);
            if (got < 0) return srReadFailed;
            if (got == 0) {
                // The file ended early; zeroing the count makes the converter finish below, as
                // after a complete pass.
                bytesLeft_ = 0;
            } else {
                bytesLeft_ -= got;
                if (!converter_->convert(std::span(readBuf_).first(static_cast<std::size_t>(got)), converted_))
                    return srConvertFailed;
            }
            // The decoder's tail belongs to the pass: the data is not cut short.
            if (bytesLeft_ == 0 && !converter_->finish(converted_)) return srConvertFailed;
            // The buffer was emptied before this chunk, so its size is exactly what the chunk
            // produced. An empty total tells EndOfPass not to repeat.
            passBytes_ += static_cast<std::int64_t>(converted_.size());
            continue;
        }
        if (!EndOfPass()) {
            std::memset(dst.data() + written, outFormat_.silenceByte(), dst.size() - written);
            // Unlike the plain reader, this one counts the silence, so the final region is
            // reported as full.
            written = dst.size();
            break;
        }
    }
    return static_cast<std::int32_t>(written);
}

std::int32_t ChannelSource::ReadVorbis(std::span<std::uint8_t> dst) {
    std::size_t written = 0;
    // The loop stops as soon as the region is full. If the last samples fill it exactly, the end
    // is noticed only on the next call, which then returns 0 and a region of silence.
    while (written < dst.size()) {
        if (!oggOpen_) return srReadFailed;
        int bitstream = 0;
        const int want = static_cast<int>(std::min<std::size_t>(dst.size() - written, kReadBufBytes));
        // The arguments ask for little-endian, 2-byte, signed samples, matching the 16 bits set in
        // OpenOggStream. One call may return far less than requested, so the loop keeps asking.
        const long got = ov_read(&oggFile_, reinterpret_cast<char*>(dst.data() + written), want, 0, 2, 1, &bitstream);
        if (got < 0) return srReadFailed;
        if (got == 0) {
            if (!EndOfPass()) {
                // Zero is silence for signed 16-bit samples.
                std::memset(dst.data() + written, 0, dst.size() - written);
                break;
            }
            continue;
        }
        written += static_cast<std::size_t>(got);
        passBytes_ += got;
    }
    return static_cast<std::int32_t>(written);
}

}  // namespace ondari
