#pragma once
// Builds .xarc bytes for tests, including damaged ones: the header fields
// and the records are written as given, whatever they claim.

#include <cstdint>
#include <string>
#include <vector>

namespace morvek::testing {

struct XArcFixtureEntry {
    std::string name;
    std::string data;
};

// A well-formed archive: FilesCount = entries, BaseOffset right after the
// catalogue, Unknown fields 0 (per-entry Unknown = index * 10, so the column
// can be told apart).
std::string BuildXArc(const std::vector<XArcFixtureEntry>& entries);

// The raw pieces, for damaged archives.
std::string XArcHeader(std::int32_t unknown, std::int32_t filesCount, std::int32_t baseOffset);
std::string XArcRecord(const std::string& name, std::int32_t size, std::int32_t unknown);

}  // namespace morvek::testing
