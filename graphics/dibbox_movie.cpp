// Movie playback of TDIBBox: the decoder's picture goes straight to the
// movie's screen; the back buffer is shown again when the movie closes.
#include "graphics/dibbox.h"

#include <array>

#include "platform/movie.h"
#include "platform/window.h"

namespace {

// The steps a movie can fail at, each with its stored message.
enum class MovieStep {
    CreateVideo,      // no screen to show movies on
    CooperativeLevel,
    CreateClipper,
    PrimarySurface,
    OffscreenSurface,  // a picture size that cannot be made
    StreamObject,
    StreamSetup,
    AddVideo,
    AddSoundRenderer,
    OpenFile,       // the file is missing, unreadable or not a movie
    GetVideo,       // it has no video stream
    GetMediaStream, // its video cannot be decoded
    CreateSample,   // the picture or its scaler cannot be set up
    SampleSurface,
};

// The messages, CP932, one per step. Our movie layer has no separate
// cooperative level, clipper, primary surface, stream setup, added streams or
// sample surface, so those steps never fail and their texts go unused; they
// stay so that each step keeps its own stored message.
constexpr std::array<const char*, 14> kMovieMessages = {
    "DirectDraw\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s",  // DirectDrawの初期化に失敗
    "\x8B\xAD\x92\xB2\x83\x8C\x83x\x83\x8B\x82\xCC\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94s",  // 強調レベルの設定に失敗
    "\x83N\x83\x8A\x83\x62\x83p\x81[\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94s",  // クリッパーの作成に失敗
    "\x83v\x83\x89\x83\x43\x83}\x83\x8A\x83T\x81[\x83t\x83\x46\x83X\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xC8\x82\xA2",  // プライマリサーフェスが作成できない
    "\x95`\x89\xE6\x97p\x83T\x81[\x83t\x83\x46\x83X\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xC8\x82\xA2",  // 描画用サーフェスが作成できない
    "IAMMultiMedia\x83\x43\x83\x93\x83^\x83t\x83\x46\x81[\x83X\x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s",  // IAMMultiMediaインタフェースの取得に失敗
    "\x83X\x83g\x83\x8A\x81[\x83\x80\x82\xCC\x83Z\x83\x62\x83g\x83\x41\x83\x62\x83v\x82\xC9\x8E\xB8\x94s",  // ストリームのセットアップに失敗
    "\x83v\x83\x89\x83\x43\x83}\x83\x8A\x83r\x83\x66\x83I\x83X\x83g\x83\x8A\x81[\x83\x80\x82\xAA\x92\xC7\x89\xC1\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // プライマリビデオストリームが追加できません
    "\x83\x66\x83t\x83H\x83\x8B\x83g\x83T\x83\x45\x83\x93\x83h\x83\x8C\x83\x93\x83_\x83\x89\x82\xAA\x92\xC7\x89\xC1\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // デフォルトサウンドレンダラが追加できません
    "\x83X\x83g\x83\x8A\x81[\x83\x80\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1",  // ストリームファイルが開けません
    "\x83v\x83\x89\x83\x43\x83}\x83\x8A\x83r\x83\x66\x83I\x83X\x83g\x83\x8A\x81[\x83\x80\x83\x43\x83\x93\x83^\x81[\x83t\x83\x46\x83\x43\x83X\x82\xAA\x8E\xE6\x93\xBE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // プライマリビデオストリームインターフェイスが取得できません
    "DirectDraw\x83\x81\x83\x66\x83\x42\x83\x41\x83X\x83g\x83\x8A\x81[\x83\x80\x83\x43\x83\x93\x83^\x81[\x83t\x83\x46\x83\x43\x83X\x82\xAA\x8E\xE6\x93\xBE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // DirectDrawメディアストリームインターフェイスが取得できません
    "\x83X\x83g\x83\x8A\x81[\x83\x80\x83T\x83\x93\x83v\x83\x8B\x82\xCC\x8D\xEC\x90\xAC\x82\xAA\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // ストリームサンプルの作成ができません
    "\x83T\x83\x93\x83v\x83\x8B\x82\xA9\x82\xE7\x44irectDrawSurface\x82\xAA\x8E\xE6\x93\xBE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // サンプルからDirectDrawSurfaceが取得できません
};

const char* message(MovieStep step) { return kMovieMessages[static_cast<std::size_t>(step)]; }

MovieStep stepOf(plat::MovieFailure failure) {
    switch (failure) {
        case plat::MovieFailure::NoVideo: return MovieStep::GetVideo;
        case plat::MovieFailure::VideoDecoder: return MovieStep::GetMediaStream;
        case plat::MovieFailure::Picture: return MovieStep::CreateSample;
        case plat::MovieFailure::None:
        case plat::MovieFailure::Path:
        case plat::MovieFailure::OpenFile: break;
    }
    return MovieStep::OpenFile;
}

}  // namespace

bool TDIBBox::InitDirectDraw(plat::Screen* screen, int width, int height) {
    if (MovieWindow) ReleaseDirectDraw();
    if (!screen) {
        LastError = message(MovieStep::CreateVideo);
        return false;
    }
    // A picture the movie cannot be scaled to fails here, before the
    // engine's screen size is touched.
    if (width <= 0 || height <= 0 || width > plat::kMaxMoviePictureSide || height > plat::kMaxMoviePictureSide) {
        LastError = message(MovieStep::OffscreenSurface);
        return false;
    }
    MovieWindow = screen;
    ScreenWidth = width;
    ScreenHeight = height;
    return true;
}

bool TDIBBox::ReleaseDirectDraw() {
    MovieWindow = nullptr;
    return true;
}

bool TDIBBox::OpenMovie(std::string_view path) {
    if (MoviePlaying || StreamOpen) return false;
    plat::MovieOptions options;
    options.width = ScreenWidth;
    options.height = ScreenHeight;
    options.sound = MovieSoundOutput;
    options.clock = MovieClock;
    plat::MovieFailure failure = plat::MovieFailure::None;
    MovieStream = plat::Movie::open(path, options, &failure);
    if (!MovieStream) {
        // Nothing stays open, so the next movie can still be opened.
        LastError = message(stepOf(failure));
        return false;
    }
    StreamOpen = true;
    return true;
}

void TDIBBox::PlayMovie() {
    if (!StreamOpen || MoviePlaying) return;
    if (!MovieStream->play()) {
        CloseMovie();  // a movie that cannot start must not block the next one
        return;
    }
    MoviePlaying = true;
}

void TDIBBox::UpdateMovie() {
    if (!MoviePlaying) return;
    switch (MovieStream->update()) {
        case plat::MovieUpdate::Unchanged: return;
        case plat::MovieUpdate::NewFrame: {
            // Without a screen the movie still runs (and sounds) to its end.
            if (!MovieWindow) return;
            const plat::MoviePicture p = MovieStream->picture();
            MovieWindow->present(plat::DibView {p.pixels.data(), p.width, p.height, p.stride}, 0, 0, p.width, p.height);
            return;
        }
        case plat::MovieUpdate::Ended:
            MoviePlaying = false;
            CloseMovie();
            ReleaseDirectDraw();
            return;
    }
}

bool TDIBBox::StopMovie() {
    if (MoviePlaying) {
        MovieStream->stop();
        CloseMovie();
        MoviePlaying = false;
    }
    return false;
}

bool TDIBBox::CloseMovie() {
    if (!StreamOpen) return false;
    MoviePlaying = false;
    MovieStream.reset();
    StreamOpen = false;
    if (MovieWindow && BackBuffer) DrawTo(*MovieWindow, nullptr);
    return false;
}
