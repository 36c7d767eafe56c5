#pragma once
// What the application core asks its host to do: the things it cannot do itself.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace korvessa::app {

// Hand a file to the user (the desktop host saves it in Downloads without overwriting).
// Either `bytes` holds the content, or `path` names a finished file to move or copy.
struct SaveFile {
  std::string file_name;
  std::string mime_type;
  std::string bytes;
  std::filesystem::path path;
};

// Open an http(s) address with the system's default handler.
struct OpenExternal {
  std::string address;
};

// Why a text goes to the clipboard, so that a failure gets the right message.
enum class CopyPurpose { link, file_name };

struct CopyText {
  std::string text;
  CopyPurpose purpose = CopyPurpose::link;
};

// A blocking alert with `message`.
struct Alert {
  std::string message;
};

// Open a self-contained HTML document in a new browser window, detached from the interface.
struct OpenDocument {
  std::string html;
  std::string file_name;  // the name to save it under when no window can be opened
};

using Effect = std::variant<SaveFile, OpenExternal, CopyText, Alert, OpenDocument>;
using Effects = std::vector<Effect>;

}  // namespace korvessa::app
