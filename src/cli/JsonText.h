#pragma once
// JSON for what the commands print: names from archives are bytes, not
// always UTF-8, so a text that is not goes out as Base64 under its key with
// "_base64" appended.

#include <string>
#include <string_view>

namespace morvek::cli {

// A JSON string of valid UTF-8 text.
void AppendJsonString(std::string& out, std::string_view text);

// "key": "text" for UTF-8, else "key_base64": "bytes in Base64".
void AppendJsonText(std::string& out, const char* key, std::string_view text);

}  // namespace morvek::cli
