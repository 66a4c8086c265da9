// Builds a scenario archive: compiled scripts as entries (an entry's index in
// its directory is its scene number) and the two flag tables the player reads
// and holds. Scripts come as compiled bytes, a ScriptWriter or assembler text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/arcwriter.h"
#include "tools/scriptwriter.h"

namespace tools {

class ScenarioWriter {
public:
    void addScript(std::string_view entry, std::span<const std::uint8_t> compiled);
    void addScript(std::string_view entry, const ScriptWriter& script);
    // Assembles source (tools/scriptasm.h); false, with nothing added, when it has an error.
    bool addSource(std::string_view entry, std::string_view source, std::string* error = nullptr);
    // The "FlgTbl" and "RegTbl" entries.
    void addFlagTables(std::span<const std::uint8_t> flgTbl, std::span<const std::uint8_t> regTbl);

    ArcWriter& archive() { return arc_; }
    std::vector<std::uint8_t> build() const { return arc_.build(); }
    bool save(const std::string& realPath) const { return arc_.save(realPath); }

private:
    ArcWriter arc_;
};

}  // namespace tools
