// The files that the Debian package installs beside the program, checked against it: they are
// written by hand, so a command or option added later must not go missing from them, and the
// file types must recognise the files the program really writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "support/ids.hpp"
#include "support/lines.hpp"
#include "support/program_run.hpp"
#include "support/time.hpp"

namespace korvessa {
namespace {

namespace fs = std::filesystem;
// The path leads into the source tree, so the hand-written files are checked without installing
// the package. The macro has to be supplied by the build.
const fs::path k_packaging = fs::path(KORVESSA_SOURCE_DIR) / "packaging";

// Reads in binary mode so that the content arrives unchanged. A file that cannot be opened gives
// an empty string, and the error then shows up in the searches made by the caller.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `korvessa arguments` writes, its errors among its output.
std::string output_of(const std::string& arguments) {
  return support::testing::run_shell("'" + std::string(KORVESSA_BINARY) + "' " + arguments +
                                     " 2>&1")
      .out;
}

using support::testing::lines_of;

// The subcommands that `korvessa --help` lists.
std::set<std::string> subcommands() {
  // Entries count only after the heading, so indented lines above it are not taken for commands.
  // The pattern wants exactly two spaces before the name, which leaves out description lines that
  // are indented further.
  std::set<std::string> names;
  bool in_list = false;
  static const std::regex k_entry(R"(^  ([a-z]+)\s)");
  for (const std::string& line : lines_of(output_of("--help"))) {
    if (line.starts_with("SUBCOMMANDS:") || line.starts_with("Subcommands:")) {
      in_list = true;
      continue;
    }
    std::smatch match;
    if (in_list && std::regex_search(line, match, k_entry)) names.insert(match[1]);
  }
  return names;
}

// The long options that `korvessa <command> --help` lists.
std::set<std::string> options_of(const std::string& command) {
  // Given a line such as "  -h,--help     Print this", the search for a double space starts at the
  // first visible character, so names becomes "  -h,--help". An option mentioned only in the
  // description is therefore not collected. Where no double space follows, the whole line is kept.
  std::set<std::string> options;
  static const std::regex k_option(R"(--[a-z][a-z-]*)");
  for (const std::string& line : lines_of(output_of(command + " --help"))) {
    if (!line.starts_with("  ")) continue;
    // The option's names stand before the column of descriptions.
    const std::string names = line.substr(0, line.find("  ", line.find_first_not_of(' ')));
    // The iterator points into names, so that string must be a variable that outlives the loop.
    for (auto it = std::sregex_iterator(names.begin(), names.end(), k_option);
         it != std::sregex_iterator(); ++it) {
      options.insert(it->str());
    }
  }
  return options;
}

// The completion script's option words per command, from its `case` labels.
std::map<std::string, std::set<std::string>> completion_options(const std::string& script) {
  // Reads the script line by line and remembers the latest label until an options line follows. A
  // branch beginning "a | b)" gives both commands the same set. Both patterns are tried on each
  // line, so a label and its options may share one.
  std::map<std::string, std::set<std::string>> table;
  static const std::regex k_label(R"(^\s+([a-z][a-z |]*)\))");
  static const std::regex k_options(R"(options="([^"]*)\")");
  std::vector<std::string> labels;
  for (const std::string& line : lines_of(script)) {
    std::smatch match;
    if (std::regex_search(line, match, k_label)) {
      labels.clear();
      std::istringstream words(match[1].str());
      for (std::string word; words >> word;) {
        // The bar is skipped only when it stands as a word of its own, so joined labels in the
        // script need spaces around it.
        if (word != "|") labels.push_back(word);
      }
    }
    if (std::regex_search(line, match, k_options)) {
      std::istringstream words(match[1].str());
      std::set<std::string> options;
      for (std::string word; words >> word;) options.insert(word);
      for (const std::string& label : labels) table[label] = options;
      // Once used, the labels are forgotten, so a second options assignment in the same branch
      // does not overwrite the first.
      labels.clear();
    }
  }
  return table;
}

// The program's own help output is the reference. Commands must agree in both directions, as two
// sets are compared; options are checked only from the help towards the completion and the manual,
// so an extra option word in the script goes unreported.
TEST(Packaging, CompletionAndManualPageKnowEveryCommandAndOption) {
  const std::set<std::string> commands = subcommands();
  // If the help could not be read, the set would be empty and the loop over commands would pass
  // without checking anything. The lower bound prevents that.
  ASSERT_GE(commands.size(), 12u) << output_of("--help");
  const std::string script = slurp(k_packaging / "korvessa.bash-completion");
  const std::string manual = slurp(k_packaging / "korvessa.1");

  // The match keeps iterators into script, so script must stay alive and unchanged while listed is
  // used.
  std::smatch listed;
  ASSERT_TRUE(std::regex_search(script, listed, std::regex(R"(commands="([^"]*)\")")));
  std::set<std::string> completed;
  std::istringstream words(listed[1].str());
  for (std::string word; words >> word;) completed.insert(word);
  EXPECT_EQ(completed, commands) << "the completion's list of commands";

  const auto table = completion_options(script);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(manual.find(".B " + command), std::string::npos) << "not in the manual page";
    // This has to be fatal, because table.at below would throw for a command without an entry. It
    // ends the whole test, so later commands are not checked in that run.
    ASSERT_TRUE(table.count(command)) << "no options in the completion";
    for (const std::string& option : options_of(command)) {
      EXPECT_TRUE(table.at(command).count(option)) << option << " is not completed";
      std::string escaped = option;
      // Manual pages write a hyphen as \-, so "--dry-run" is searched for as "\-\-dry\-run".
      // Stepping by 2 passes over the inserted backslash and the hyphen behind it; a smaller step
      // would find the same hyphen again without end.
      for (std::size_t at = 0; (at = escaped.find('-', at)) != std::string::npos; at += 2) {
        escaped.insert(at, "\\");
      }
      if (option != "--help") {
        EXPECT_NE(manual.find(escaped), std::string::npos) << option << " is not in the manual";
      }
    }
  }
}

// The magic strings of one type in the shared-mime-info file, unescaped, and their range.
struct Magic {
  // The strings are alternatives: one of them within the range is enough for a file to be
  // recognised.
  std::vector<std::string> values;
  std::size_t end = 0;  // the last offset a match may start at
};

// Each match element is filed under the latest mime-type line above it. The patterns expect the
// attributes in a fixed order and each element on one line, so a change of layout in the XML needs
// a change here. The longer raw string delimiter is needed because the pattern itself contains a
// closing bracket followed by a quote.
std::map<std::string, Magic> magic_by_type(const std::string& xml) {
  std::map<std::string, Magic> types;
  static const std::regex k_type(R"xx(<mime-type type="([^"]+)">)xx");
  static const std::regex k_match(R"xx(<match type="string" value="([^"]+)" offset="0:(\d+)"/>)xx");
  std::string current;
  for (const std::string& line : lines_of(xml)) {
    std::smatch match;
    if (std::regex_search(line, match, k_type)) current = match[1];
    if (std::regex_search(line, match, k_match)) {
      std::string value = match[1];
      // Only the quote entity is turned back, by replacing its six characters with one.
      for (std::size_t at; (at = value.find("&quot;")) != std::string::npos;) {
        value.replace(at, 6, "\"");
      }
      types[current].values.push_back(value);
      // One range is kept for each type, so with several strings the last one read decides it.
      types[current].end = std::stoul(match[2]);
    }
  }
  return types;
}

// Looking at the first occurrence is enough: if that one starts past the end of the range, later
// ones do too. The end itself is still allowed.
bool has_magic(const std::string& content, const Magic& magic) {
  for (const std::string& value : magic.values) {
    const std::size_t at = content.find(value);
    if (at != std::string::npos && at <= magic.end) return true;
  }
  return false;
}

// Real output of the two writers is held against the magic strings in both directions. A string
// that fitted both kinds of file would leave the type undecided, so the negative checks matter as
// much as the positive ones.
TEST(Packaging, FileTypesRecogniseTheFilesTheProgramWrites) {
  const std::string xml = slurp(k_packaging / "korvessa-zidazir.xml");
  const auto types = magic_by_type(xml);
  // An exact count, so a third type with magic strings fails here until it gets checks of its own.
  ASSERT_EQ(types.size(), 2u) << xml;
  const Magic& project_magic = types.at("application/x-kpublish-project");
  const Magic& backup_magic = types.at("application/x-kpublish-backup");
  EXPECT_NE(xml.find(R"(<glob pattern="*.kpublish"/>)"), std::string::npos);
  EXPECT_NE(xml.find(R"(<glob pattern="*.ppb"/>)"), std::string::npos);

  // A project with a long name: the key must still come before the end of the range.
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::Project project = model::make_new_project("tr", ids, clock);
  project.name = std::string(4000, 'x');
  const std::string project_file = model::project_file_content(project, "all", clock.now_ms());
  std::vector<model::Project> list(3, project);
  const std::string backup = model::backup_content(list, clock.now_ms());

  EXPECT_TRUE(has_magic(project_file, project_magic));
  EXPECT_FALSE(has_magic(project_file, backup_magic));
  EXPECT_TRUE(has_magic(backup, backup_magic));
  EXPECT_FALSE(has_magic(backup, project_magic));

  // The menu entry, named by the application identifier, opens exactly these two types.
  const std::string entry_name = std::string(model::k_app_identifier) + ".desktop";
  ASSERT_TRUE(fs::exists(k_packaging / entry_name)) << entry_name;
  const std::string entry = slurp(k_packaging / entry_name);
  // The line feeds on both sides make this a match of the whole line; without them a longer icon
  // name that starts the same way would pass.
  EXPECT_NE(entry.find("\nIcon=" + std::string(model::k_app_identifier) + "\n"), std::string::npos);
  EXPECT_NE(
      entry.find("\nMimeType=application/x-kpublish-project;application/x-kpublish-backup;\n"),
      std::string::npos);
  // %F is the desktop entry code for a list of files, so the program is started once with all the
  // chosen files as arguments.
  EXPECT_NE(entry.find("\nExec=korvessa %F\n"), std::string::npos);
}

}  // namespace
}  // namespace korvessa
