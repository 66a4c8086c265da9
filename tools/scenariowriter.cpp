/*
 * Funnels the different kinds of input into arc_.add, so scripts and flag tables share one
 * archive; text is assembled first and can be refused.
 */
#include "tools/scenariowriter.h"

#include "tools/scriptasm.h"

namespace tools {

void ScenarioWriter::addScript(std::string_view entry, std::span<const std::uint8_t> compiled) {
    arc_.add(entry, compiled);
}

void ScenarioWriter::addScript(std::string_view entry, const ScriptWriter& script) {
    const std::vector<std::uint8_t> bytes = script.build();
    arc_.add(entry, bytes);
}

bool ScenarioWriter::addSource(std::string_view entry, std::string_view source, std::string* error) {
    const AssembledScript script = assembleScript(source);
    if (!script.ok()) {
        if (error != nullptr) *error = "line " + std::to_string(script.errorLine) + ": " + script.error;
        return false;
    }
    arc_.add(entry, script.bytes);
    return true;
}

void ScenarioWriter::addFlagTables(std::span<const std::uint8_t> flgTbl, std::span<const std::uint8_t> regTbl) {
    arc_.add("FlgTbl", flgTbl);
    arc_.add("RegTbl", regTbl);
}

}  // namespace tools
