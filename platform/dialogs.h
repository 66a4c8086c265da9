// Modal message boxes behind a replaceable sink. The real sink shows SDL
// message boxes; tests install a RecordingDialogs so nothing ever blocks.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Answer { Ok, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message with an OK button (ShowMessage); the text is CP932.
    virtual void showMessage(std::string_view text) = 0;
    // A question with OK and Cancel; title and text are CP932.
    virtual Answer askOkCancel(std::string_view title, std::string_view text) = 0;
};

// The process's sink: the SDL one unless a test or the shell replaced it.
Dialogs& dialogs();

// Installs a sink for its lifetime and restores the previous one after.
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs& sink);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    Dialogs* previous_;
};

// The system's boxes as a program shows them: a plain message carries the
// application's title as its caption. BeforeBox runs before each box is
// shown and AfterBox once it has closed (the program's window repaints what
// the box covered and keeps the box's focus changes to itself).
class ProgramDialogs final : public Dialogs {
public:
    explicit ProgramDialogs(std::string_view appTitle) : appTitle_(appTitle) {}
    void showMessage(std::string_view text) override;
    Answer askOkCancel(std::string_view title, std::string_view text) override;

    std::function<void()> BeforeBox;
    std::function<void()> AfterBox;

private:
    std::string appTitle_;
};

// Records every message; answers questions from a queue (Ok when it is empty).
class RecordingDialogs : public Dialogs {
public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    Answer askOkCancel(std::string_view title, std::string_view text) override;

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<Answer> answers;
};

}  // namespace plat
