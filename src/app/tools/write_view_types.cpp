// Build-time tool: writes the page's view.ts, the TypeScript types of the view records and the
// action table, to the file named. The file is rewritten only when its text changes, so the
// interface is bundled again only then.
//
//   korvessa_view_types OUTPUT_FILE

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/view_types.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvessa_view_types OUTPUT_FILE\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string text = korvessa::app::view::view_typescript();
  std::ifstream in(out, std::ios::binary);
  std::ostringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return 0;
  std::error_code ignored;
  std::filesystem::create_directories(out.parent_path(), ignored);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "korvessa_view_types: cannot write " << out.string() << "\n";
    return 1;
  }
  return 0;
}
