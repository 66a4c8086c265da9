// Interpreter: the record loop, labels, jumps to other entries, calls and
// returns, the conditional scans, flags and registers, loading and ending a
// scenario.
#include <algorithm>
#include <cstring>
#include <span>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"

namespace {

// Written as the length byte behind the last record; a length below 2 ends every walk over the
// script.
constexpr std::uint8_t kEndOfScript = 0;
constexpr int kFlagCount = 1024;
constexpr int kReadBitCount = 65536;

// The payload of a record (the copy, zero-padded behind it) as a reader.
plat::ByteReader payloadOf(const std::uint8_t* rec) {
    // A record is its total length, its kind, then the payload: length 5 means three payload
    // bytes. The subtraction relies on recordLengthAt having refused lengths below 2.
    return plat::ByteReader(std::span<const std::uint8_t>(rec + 2, rec[0] - 2u));
}

// A NUL-terminated text of the record from offset at; it ends at the
// record's end when its NUL is missing (the copy is zero-padded).
const char* textAt(const std::uint8_t* rec, int at) {
    return reinterpret_cast<const char*>(rec + std::min<int>(at, rec[0]));
}

// Whether the scan for the block's end stops on this record: an ENDIF, or
// an ELSE when the scan stops there too.
bool endsBlockScan(const std::uint8_t* r, int len, bool stopAtElse) {
    if (r[1] != kindByte(TRecordKind::System) || len < 3) return false;
    return r[2] == opNumber(TSystemOp::EndIf) || (stopAtElse && r[2] == opNumber(TSystemOp::Else));
}

}  // namespace

// Every walk over the script steps by this length, and 0 means stop. It refuses a position outside
// the script, a length below 2, which could stall a walk, and a record that runs over the end: at
// position 95 of 100 a length of 8 gives 0.
int TScnPlay::recordLengthAt(int pos) const {
    if (pos < 0 || pos >= ScriptSize) return 0;
    const int len = ScriptBuffer[static_cast<std::size_t>(pos)];
    if (len < 2 || pos + len > ScriptSize) return 0;
    return len;
}

// Runs records until one asks to stop. True means that the caller should dispatch again on the
// State now set; false means that this turn is over.
bool TScnPlay::RunCommands() {
    TScnWindowRec* window = CurrentWindow;
    // One record, zero-padded so that every text in it ends within the copy.
    std::array<std::uint8_t, 257> rec;
    for (;;) {
        // The budget keeps a script that loops without waiting from holding the caller forever.
        // The count is not reset on Redispatch, so loops through the caller are limited as well.
        // ScriptPos is untouched here, so the next call resumes at the same record.
        if (++RecordsRun > RecordBudget) {
            RecordsRun = 0;
            return false;
        }
        const int len = recordLengthAt(ScriptPos);
        if (len == 0) {
            endOfScript();
            RecordsRun = 0;
            return false;
        }
        // Handlers work on a copy because a jump may load another entry into ScriptBuffer while
        // its record is still being read.
        std::memcpy(rec.data(), &ScriptBuffer[static_cast<std::size_t>(ScriptPos)], static_cast<std::size_t>(len));
        std::memset(rec.data() + len, 0, rec.size() - static_cast<std::size_t>(len));
        // Moves on before the record runs, so that a jump can overwrite the position and a call
        // can save it as its return address.
        ScriptPos += len;
        switch (runRecord(rec.data(), window)) {
        case Flow::GoOn:
            break;
        case Flow::Stop:
            RecordsRun = 0;
            return false;
        case Flow::Redispatch:
            return true;
        }
    }
}

void TScnPlay::endOfScript() {
    Running = false;
    State = psEnded;
    fire(OnEnd, nullptr);
}

TScnPlay::Flow TScnPlay::runRecord(std::uint8_t* rec, TScnWindowRec*& window) {
    switch (static_cast<TRecordKind>(rec[1])) {
    case TRecordKind::Event: {
        plat::ByteReader r = payloadOf(rec);
        const int id = r.i16();
        if (r.ok()) fire(OnEvent, id);
        return Flow::GoOn;
    }
    case TRecordKind::MessageHeader:
        messageHeader(rec, window);
        return Flow::GoOn;
    case TRecordKind::Text:
        return textLine(rec, window);
    case TRecordKind::PageEnd:
        return pageEnd(window);
    case TRecordKind::Jump:
        CmdJump(rec);
        return Flow::GoOn;
    case TRecordKind::Voice:
        if (HighSkip) return Flow::Stop;
        CmdVoice(rec);
        return Flow::Redispatch;
    case TRecordKind::Button:
        CmdButton(rec);
        return Flow::GoOn;
    case TRecordKind::Speaker:
        if (HighSkip) return Flow::Stop;
        CmdSpeaker(rec);
        return Flow::GoOn;
    case TRecordKind::Chapter:
        ChapterTitle = textAt(rec, 2);
        return Flow::GoOn;
    case TRecordKind::ScreenEffect:
        if (HighSkip) return Flow::GoOn;
        CmdScreenEffect(rec);
        return Flow::Stop;
    case TRecordKind::System:
        return CmdSystem(rec) ? Flow::GoOn : Flow::Redispatch;
    case TRecordKind::Host:
        return CmdHost(rec) == 0 ? Flow::Redispatch : Flow::GoOn;
    case TRecordKind::Select:
        CmdSelect(rec);
        return Flow::GoOn;
    case TRecordKind::Return:
    case TRecordKind::End:
        HighSkip = false;
        if (CallStack.empty())
            State = psEnded;
        else
            ReturnFromCall();
        return Flow::Stop;
    case TRecordKind::RegisterButton:
        CmdRegisterButton(rec);
        return Flow::GoOn;
    case TRecordKind::WaitFrames:
        if (HighSkip) return Flow::Stop;
        CmdWaitFrames(rec);
        return Flow::Stop;
    case TRecordKind::Flag:
        CmdFlag(rec);
        return Flow::GoOn;
    case TRecordKind::Picture:
        CmdPicture(rec);
        return Flow::GoOn;
    case TRecordKind::Window:
        if (NovelMode && Box != nullptr && BgSurface != nullptr) Box->Blt(nullptr, BgSurface, 0, 0);
        CmdWindow(textAt(rec, 2));
        window = CurrentWindow;
        return Flow::GoOn;
    case TRecordKind::Music:
        if (HighSkip) return Flow::Stop;
        CmdMusic(rec);
        return Flow::Stop;
    case TRecordKind::Overlay:
        CmdOverlay(rec);
        return State == psAnimWait ? Flow::Stop : Flow::GoOn;
    case TRecordKind::Register:
        CmdRegister(rec);
        return Flow::GoOn;
    case TRecordKind::Sound:
        if (HighSkip) return Flow::Stop;
        CmdSound(rec);
        return Flow::Stop;
    case TRecordKind::Transition:
        // The fast skip takes every transition as number 0.
        if (HighSkip && rec[0] >= 4) rec[2] = rec[3] = 0;
        CmdTransition(rec);
        return Flow::Stop;
    default:  // 0x00, labels and unknown kinds
        return Flow::GoOn;
    }
}

// Uses the window chosen by WindowIndex once windows exist and makes a new record otherwise. It
// returns null for an index out of range, so callers test the result.
TScnWindowRec* TScnPlay::takeWindowRecord() {
    if (PlayState.WindowCount > 0) {
        const int i = PlayState.WindowIndex;
        if (i < 0 || i >= TScnPlayState::kWindows) return nullptr;
        return &PlayState.Windows[static_cast<std::size_t>(i)];
    }
    return NewWindowRecord(nullptr);
}

void TScnPlay::messageHeader(const std::uint8_t* rec, TScnWindowRec*& window) {
    plat::ByteReader r = payloadOf(rec);
    const std::uint32_t id = r.u32();
    if (!r.ok()) return;
    if (id < kReadBitCount) {
        std::uint8_t& byte = ReadBits[id >> 3];
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (id & 7));
        CurrentMessageRead = (byte & bit) != 0;
        if (!CurrentMessageRead && ReadOnlySkip && SkipRead) SetSkip(false);
        byte |= bit;
    }
    TextColour = colourIndex(TTextColour::Text);
    if (window == nullptr) window = takeWindowRecord();
    if (window != nullptr && !NovelMode) window->LineCount = 0;
    CurrentWindow = window;
}

TScnPlay::Flow TScnPlay::textLine(const std::uint8_t* rec, TScnWindowRec*& window) {
    if (HighSkip) return Flow::GoOn;
    const std::size_t len = rec[0];
    std::memcpy(TextRecord.data(), rec, len);
    std::fill(TextRecord.begin() + static_cast<std::ptrdiff_t>(len), TextRecord.end(), std::uint8_t {0});
    TextRecord.back() = 0;  // a full-length record without its NUL ends at the record
    const char* text = reinterpret_cast<const char*>(TextRecord.data() + 2);
    AddHistoryLine(text);
    State = psTyping;
    // A line without a message header before it goes to the window a header would take.
    if (window == nullptr) {
        window = takeWindowRecord();
        CurrentWindow = window;
    }
    if (window != nullptr) {
        if (window->LineCount == 0) BeginPage(window);
        // A line that no longer fits the page's store is typed but not kept.
        StoreRecord(window, rec);
        if (Box != nullptr) {
            if (tagTXTLAYOUT* layout = Box->LayoutAt(window->LayoutId)) Box->BeginText(layout, layout->Line, text);
        }
    }
    TypingCounter = 0;
    return Flow::Stop;
}

TScnPlay::Flow TScnPlay::pageEnd(TScnWindowRec* window) {
    if (NovelMode) return HighSkip ? Flow::GoOn : Flow::Redispatch;
    AddHistoryLine("/");
    if (HighSkip) return Flow::GoOn;
    if (window != nullptr) {
        window->PageFlags |= pageBit(TPageFlag::PageEnded);
        if (window->NoWait != 0)
            window->NoWait = 0;
        else
            State = psPageWait;
        fire(OnWait, this);
    }
    return Flow::Redispatch;
}

bool TScnPlay::readScript(const std::string& entry, bool markSeen) {
    RecordsRun += kEntryReadCost;
    if (ScnArchive == nullptr || !ScnArchive->OpenFile(entry)) return false;
    if (markSeen) MarkSceneSeen(entry.c_str(), ScnArchive->FileIndex);
    const int size = std::max(ScnArchive->EntrySize, 0);
    if (size > ScriptCapacity) {
        ScriptBuffer = std::vector<std::uint8_t>(static_cast<std::size_t>(size) + 1);
        ScriptCapacity = size;
    }
    ScriptSize = std::clamp(ScnArchive->Read(ScriptBuffer.data(), size), 0, size);
    ScnArchive->Close();
    ScriptBuffer[static_cast<std::size_t>(ScriptSize)] = kEndOfScript;
    ScriptPos = 0;
    indexLabels();
    return true;
}

void TScnPlay::indexLabels() {
    LabelIndex.clear();
    for (int pos = 0;;) {
        const int len = recordLengthAt(pos);
        if (len == 0) return;
        const std::uint8_t* r = &ScriptBuffer[static_cast<std::size_t>(pos)];
        pos += len;
        if (r[1] != kindByte(TRecordKind::Label)) continue;
        const auto* name = reinterpret_cast<const char*>(r + 2);
        // emplace keeps the first offset of a name met again.
        LabelIndex.emplace(std::string(name, strnlen(name, static_cast<std::size_t>(len - 2))), pos);
    }
}

void TScnPlay::jumpToLabel(std::string_view label) {
    const auto found = LabelIndex.find(label);
    if (found != LabelIndex.end()) ScriptPos = found->second;
}

// A plain target is a label in the current script; "@entry" loads another entry and "@entry:label"
// also goes to a label there. "@a:b" thus gives entry "a" and label "b".
void TScnPlay::JumpTo(const char* target) {
    DropVoiceReference();
    HighSkip = false;
    const std::string_view t = target != nullptr ? target : "";
    if (!t.starts_with('@')) {
        jumpToLabel(t);
        return;
    }
    const std::string_view rest = t.substr(1);
    const std::size_t colon = rest.find(':');
    const std::string entry(rest.substr(0, colon));
    const std::string_view label = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
    fire(OnScriptName, 0, entry.c_str());
    // The current script and its name stay until the new entry was read.
    if (!readScript(entry, true)) return;
    EntryName = entry;
    if (ChapterTitle.empty()) ChapterTitle = entry;
    SetPaused(false);
    // Without a label, or with one that is not found, the new entry runs from its start.
    if (!label.empty()) jumpToLabel(label);
}

void TScnPlay::CmdJump(const std::uint8_t* rec) {
    const char* payload = textAt(rec, 2);
    if (payload[0] == '!') {
        // A second "!" makes the jump a call. The frame is saved first because JumpTo changes both
        // EntryName and ScriptPos, which already points behind this record.
        CallStack.push_back(tagCALLDATA {EntryName, ScriptPos});
        JumpTo(payload + 1);
    } else {
        JumpTo(payload);
    }
}

void TScnPlay::ReturnFromCall() {
    DropVoiceReference();
    if (CallStack.empty()) {
        State = psEnded;
        return;
    }
    tagCALLDATA frame = std::move(CallStack.back());
    CallStack.pop_back();
    bool replay = false;
    if (frame.EntryName.empty()) {
        if (CallStack.empty()) {
            State = psEnded;
            return;
        }
        frame = std::move(CallStack.back());
        CallStack.pop_back();
        replay = true;
    }
    if (!readScript(frame.EntryName, false)) return;
    EntryName = frame.EntryName;
    if (ChapterTitle.empty()) ChapterTitle = EntryName;
    ScriptPos = frame.ReturnPos;
    HighSkip = false;
    Paused = replay;
    if (replay && OnReplayReturn) {
        fire(OnReplayReturn, nullptr);
        OnReplayReturn = nullptr;
    }
}

void TScnPlay::scanForward(bool stopAtElse) {
    int len = recordLengthAt(ScriptPos);
    if (len != 0) {
        ScriptPos += len;  // the record right after the condition, unexamined
        while ((len = recordLengthAt(ScriptPos)) != 0) {
            const std::uint8_t* r = &ScriptBuffer[static_cast<std::size_t>(ScriptPos)];
            ScriptPos += len;
            if (endsBlockScan(r, len, stopAtElse)) return;
        }
    }
    EndScenario();
    fire(OnEnd, nullptr);
}

void TScnPlay::SkipToElseOrEndif() { scanForward(true); }
void TScnPlay::SkipToEndif() { scanForward(false); }

// Looks at the next record without consuming it; 0 stands for the end of the script.
char TScnPlay::PeekNextKind() const {
    const int len = recordLengthAt(ScriptPos);
    return len == 0 ? char {0} : static_cast<char>(ScriptBuffer[static_cast<std::size_t>(ScriptPos) + 1]);
}

int TScnPlay::layoutIndexOf(std::string_view name) const {
    if (Box == nullptr) return -1;
    for (int i = 0; tagTXTLAYOUT* layout = Box->LayoutAt(i); ++i)
        if (layout->Name == name) return i;
    return -1;
}

int TScnPlay::FindNextWindowId() const {
    for (int pos = ScriptPos;;) {
        const int len = recordLengthAt(pos);
        if (len == 0) return -1;
        const std::uint8_t* r = &ScriptBuffer[static_cast<std::size_t>(pos)];
        if (r[1] == kindByte(TRecordKind::Text)) return PlayState.WindowIndex;
        if (r[1] == kindByte(TRecordKind::Window)) {
            const auto* name = reinterpret_cast<const char*>(r + 2);
            return layoutIndexOf(std::string_view(name, strnlen(name, static_cast<std::size_t>(len - 2))));
        }
        pos += len;
    }
}

// Flags and registers share one range, 0 to 1023. Outside it a read gives 0 and a write is
// ignored, which also covers negative numbers from a script.
std::uint8_t TScnPlay::FlagAt(int index) const {
    return index >= 0 && index < kFlagCount ? Flags[static_cast<std::size_t>(index)] : 0;
}

std::int16_t TScnPlay::RegisterAt(int index) const {
    return index >= 0 && index < kFlagCount ? Registers[static_cast<std::size_t>(index)] : 0;
}

void TScnPlay::SetFlag(int index, std::uint8_t value) {
    if (index >= 0 && index < kFlagCount) Flags[static_cast<std::size_t>(index)] = value;
}

void TScnPlay::SetRegister(int index, std::int16_t value) {
    if (index >= 0 && index < kFlagCount) Registers[static_cast<std::size_t>(index)] = value;
}

void TScnPlay::CmdFlag(const std::uint8_t* rec) {
    plat::ByteReader r = payloadOf(rec);
    const char op = static_cast<char>(r.u8());
    const int flag = r.i16();
    if (!r.ok()) return;
    // A "-" clears the flag and any other operator sets it.
    SetFlag(flag, op == '-' ? 0 : 1);
    fire(OnFlagChange, flag);
}

// A cut-off record changes nothing. With an unknown operator the register keeps its value, yet
// OnRegisterChange still fires.
void TScnPlay::CmdRegister(const std::uint8_t* rec) {
    plat::ByteReader r = payloadOf(rec);
    const char op = static_cast<char>(r.u8());
    const int reg = r.i16();
    const int value = r.i16();
    if (!r.ok()) return;
    const int now = RegisterAt(reg);
    int result = now;
    // The sum is formed in int and then cut to 16 bits, so 32767 + 1 is stored as -32768.
    if (op == '+') result = now + value;
    if (op == '-') result = now - value;
    if (op == '=') result = value;
    if (op == '+' || op == '-' || op == '=')
        SetRegister(reg, static_cast<std::int16_t>(static_cast<std::uint16_t>(result)));
    fire(OnRegisterChange, reg);
}

void TScnPlay::CmdWaitFrames(const std::uint8_t* rec) {
    plat::ByteReader r = payloadOf(rec);
    const int frames = r.i16();
    if (!r.ok()) return;
    Countdown = frames;
    State = frames == 0 ? psClickWait : psTimedWait;
}

int TScnPlay::CmdHost(const std::uint8_t* rec) {
    if (rec[0] < 3 || !OnCommand) return -1;
    return fire(OnCommand, -1, textAt(rec, 2));
}

void TScnPlay::ResetVariables() {
    Flags.fill(0);
    Registers.fill(0);
}

void TScnPlay::ClearCallStack() { CallStack.clear(); }

void TScnPlay::LoadScenario(const char* entry) {
    const std::string name = entry != nullptr ? entry : "";
    CurrentMessageRead = false;
    SkipOn = false;
    HistoryOpen = false;
    Countdown = 0;
    ClickAreaCount = 0;
    // The current script and its name stay until the new entry was read.
    if (!readScript(name, true)) return;
    EntryName = name;
    ResetTransient();
    State = psRun;
    SetPaused(false);
    Running = true;
}

void TScnPlay::StartScenario(const char* entry) {
    // The reset has to come first, as LoadScenario sets the state in which the new script runs.
    ResetForNewGame();
    LoadScenario(entry);
}

void TScnPlay::ResetTransient() {
    ChoiceOrigin.fill(0);
    NoTransitions = false;
    CloseSubOnFade = false;
    DeleteChoices();
}

void TScnPlay::EndScenario() {
    State = psEnded;
    ClearAnimations();
    ClearLinkWords();
    ClearChoices();
    MusicStop();
    SoundStopAll();
    VoiceStop();
    UnloadImageSets();
    fire(OnEnd, nullptr);
    Running = false;
    MenuA.reset();
    MenuB.reset();
    HostValue = 0;
    fire(OnValueChange, 0);
}

// Reads each table once. The held mark is set only after the entry was opened, so a missing table
// is looked for again on the next call.
void TScnPlay::LoadFlagTables() {
    auto load = [this](const char* name, std::vector<std::uint8_t>& block, bool& held) {
        if (held || ScnArchive == nullptr || !ScnArchive->OpenFile(name)) return;
        block.assign(static_cast<std::size_t>(std::max(ScnArchive->EntrySize, 0)), 0);
        const int got = ScnArchive->Read(block.data(), static_cast<int>(block.size()));
        // Cuts the block to the bytes really read; a failed read leaves it empty.
        block.resize(static_cast<std::size_t>(std::clamp(got, 0, static_cast<int>(block.size()))));
        ScnArchive->Close();
        held = true;
    };
    load("FlgTbl", FlgTbl, HaveFlgTbl);
    load("RegTbl", RegTbl, HaveRegTbl);
}
