/*
 * Tests the shell's rules for what a page may ask of the system: which addresses may be opened,
 * which bridge commands are answered, which link clicks the page script forwards, and what name a
 * download gets. The C++ checks are mostly tables of inputs with the exact result or message, so
 * rewording a message in the shell breaks them. System effects are replaced by callbacks that
 * record what reaches them, and the download tests work on names alone. The page script runs for
 * real, in node, so that program must be on the path.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/downloads.hpp"
#include "support/program_run.hpp"
#include "support/scratch.hpp"

namespace korvessa::shell {
namespace {

TEST(OpenAddress, AcceptsWebMailAndPhoneAddressesOnly) {
  for (std::string_view accepted : {
           "http://example.com",
           "https://example.com/hub/tr?x=1#top",
           "HTTPS://EXAMPLE.COM/",
           "Http://127.0.0.1:8080/",
           "https://örnek.example/ürün",
           "mailto:team@example.com",
           "tel:+905551112233",
       }) {
    Status status = check_open_address(accepted);
    // The message is read only on failure, since an accepted address has no error to show.
    EXPECT_TRUE(status.ok()) << accepted << ": " << (status ? "" : status.error().message);
  }

  // The address is an owning string because one row carries a NUL byte inside it and another is
  // built at run time.
  struct Refused {
    std::string address;
    std::string message;
  };
  const std::string only = "address refused: only http, https, mailto and tel addresses are opened";
  const Refused refused[] = {
      {"", "address refused: it is empty"},
      {"file:///etc/passwd", only},
      {"FILE:///C:/Windows/System32/calc.exe", only},
      {"javascript:alert(1)", only},
      {"data:text/html,<script>alert(1)</script>", only},
      {"korvessa://app/index.html", only},
      {"smb://server/share", only},
      {"ftp://example.com/", only},
      {"/relative/path", only},
      {"example.com", only},
      {"https:example.com", only},
      {"http:/example.com", only},
      {"http://", "address refused: it names no host"},
      {"https:///etc/passwd", "address refused: it names no host"},
      {"https://?q", "address refused: it names no host"},
      {"mailto:", "address refused: it is incomplete"},
      {"tel:", "address refused: it is incomplete"},
      {" https://example.com", "address refused: it contains spaces or control characters"},
      {"https://example.com/a b", "address refused: it contains spaces or control characters"},
      {"https://example.com/\n--flag", "address refused: it contains spaces or control characters"},
      {std::string("https://x\0y", 11),
       "address refused: it contains spaces or control characters"},
      {"https://example.com/" + std::string(k_max_open_address, 'a'),
       "address refused: it is too long"},
  };
  for (const auto& r : refused) {
    Status status = check_open_address(r.address);
    // Stops the test here, because the next line reads an error that an accepted address does not
    // have.
    ASSERT_FALSE(status.ok()) << r.address;
    EXPECT_EQ(status.error().message, r.message) << r.address;
  }
}

TEST(Bridge, OpenHandsCheckedAddressesToTheSystemAndNothingElse) {
  std::vector<std::string> opened;
  // Captured by reference below, so assigning to it later changes what the same opener answers.
  Status next = Ok{};
  Opener open = [&](std::string_view address) {
    opened.emplace_back(address);
    return next;
  };

  Result<support::Json> ok =
      invoke_bridge("plugin:shell|open", {{"path", "https://example.com/en"}}, open);
  ASSERT_TRUE(ok.ok());
  // A successful open carries no data back: the page gets a JSON null.
  EXPECT_TRUE(ok->is_null());
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/en"});

  struct Bad {
    std::string command;
    support::Json args;
    std::string message;
  };
  // The first rows fail on the address, the next on the shape of the arguments: a number, a wrong
  // key, an array and null all give the same message. The rest show that the command must match
  // exactly, since even one trailing space makes it unknown, with a valid address or not.
  const Bad bad[] = {
      {"plugin:shell|open",
       {{"path", "file:///etc/passwd"}},
       "address refused: only http, https, mailto and tel addresses are opened"},
      {"plugin:shell|open",
       {{"path", "javascript:alert(1)"}},
       "address refused: only http, https, mailto and tel addresses are opened"},
      {"plugin:shell|open", {{"path", 42}}, "open needs a text \"path\""},
      {"plugin:shell|open", {{"url", "https://example.com"}}, "open needs a text \"path\""},
      {"plugin:shell|open", support::Json::array({"https://example.com"}),
       "open needs a text \"path\""},
      {"plugin:shell|open", nullptr, "open needs a text \"path\""},
      {"plugin:shell|execute", {{"program", "sh"}}, "unknown command \"plugin:shell|execute\""},
      {"plugin:shell|spawn",
       {{"path", "https://example.com"}},
       "unknown command \"plugin:shell|spawn\""},
      {"plugin:shell|open ",
       {{"path", "https://example.com"}},
       "unknown command \"plugin:shell|open \""},
      {"", {}, "unknown command \"\""},
  };
  for (const auto& b : bad) {
    Result<support::Json> r = invoke_bridge(b.command, b.args, open);
    ASSERT_FALSE(r.ok()) << b.command << " " << b.args.dump();
    EXPECT_EQ(r.error().message, b.message);
  }
  // The list is never cleared, so the one entry is still the accepted call at the top of the test.
  EXPECT_EQ(opened.size(), 1u) << "a refused call reached the system";

  // Showing the Downloads folder takes nothing from the page, and exists only where the
  // window offers it.
  int shown = 0;
  FolderShower show = [&]() -> Status {
    ++shown;
    return Ok{};
  };
  // The "/etc" argument cannot reach the callback, which takes no parameters.
  Result<support::Json> folder =
      invoke_bridge("plugin:shell|showDownloads", {{"path", "/etc"}}, open, show);
  ASSERT_TRUE(folder.ok());
  EXPECT_TRUE(folder->is_null());
  EXPECT_EQ(shown, 1);
  // Without the fourth argument the command is refused with the same message as a name that does
  // not exist.
  Result<support::Json> without = invoke_bridge("plugin:shell|showDownloads", {}, open);
  ASSERT_FALSE(without.ok());
  EXPECT_EQ(without.error().message, "unknown command \"plugin:shell|showDownloads\"");
  EXPECT_EQ(opened.size(), 1u);

  // A failing system handler fails the call, so the page can fall back.
  next = make_error(ErrorCategory::io, "cannot open the address: no browser");
  // The address passes the check here, so the error can only be the one the opener returns.
  Result<support::Json> failed =
      invoke_bridge("plugin:shell|open", {{"path", "https://example.com"}}, open);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "cannot open the address: no browser");
}

// Runs the page script in node against a stand-in for the web view's message channel and
// DOM, and checks which link clicks it turns into open calls.
TEST(Bridge, PageScriptSendsNewWindowLinksToTheShell) {
  const support::testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before node reads it.
  std::ofstream(folder / "bridge.js") << bridge_script("korvessa");
  // The fake channel records each message before it answers, and resolves only for paths starting
  // with "http", so the mailto and tel clicks also cover a rejected call. Assigning to the host
  // object may throw or be silently ignored; both count as not replaced. The verdict is printed
  // after a short timer so that the rejected promises have settled and logged first.
  std::ofstream(folder / "harness.js") << R"js(
const fs = require("fs");
const posted = [];
class Element {
  constructor(attrs, href) { this.attrs = attrs; this.href = href; }
  getAttribute(name) { return name in this.attrs ? this.attrs[name] : null; }
  closest() { return this.href === undefined ? null : this; }
}
let listener;
global.Element = Element;
global.document = { addEventListener: (type, fn) => { if (type === "click") listener = fn; } };
global.window = { webkit: { messageHandlers: { korvessa: { postMessage: (m) => {
  posted.push(m); return String(m.args.path || "").startsWith("http") ? Promise.resolve(null)
                                                         : Promise.reject(new Error("no")); } } } } };
eval(fs.readFileSync(process.argv[2], "utf8"));
const click = (attrs, href, extra = {}) => {
  const event = { target: new Element(attrs, href), button: 0, defaultPrevented: false,
                  preventDefault() { this.defaultPrevented = true; }, ...extra };
  listener(event);
  return event.defaultPrevented;
};
const results = {
  blankHttps: click({ target: "_blank" }, "https://example.com/a"),
  namedHttp: click({ target: "help" }, "http://example.com/b"),
  blankMail: click({ target: "_BLANK" }, "mailto:team@example.com"),
  blankTel: click({ target: "_blank" }, "tel:+90555"),
  selfHttps: click({ target: "_self" }, "https://example.com/c"),
  topHttps: click({ target: "_top" }, "https://example.com/d"),
  noTarget: click({}, "https://example.com/e"),
  blankFile: click({ target: "_blank" }, "file:///etc/passwd"),
  blankApp: click({ target: "_blank" }, "korvessa://app/x"),
  middleButton: click({ target: "_blank" }, "https://example.com/f", { button: 1 }),
  notALink: click({ target: "_blank" }, undefined),
};
window.__KORVESSA_HOST__.invoke("plugin:shell|open").catch(() => {});
let replaced = true;
try { window.__KORVESSA_HOST__ = null; replaced = window.__KORVESSA_HOST__ === null; } catch (e) { replaced = false; }
setTimeout(() => console.log(JSON.stringify({ results, posted, replaced })), 10);
)js";
  // The bridge script is the harness's first argument, process.argv[2]. Merging stderr into the
  // output puts node's own errors into the failure message below.
  const support::testing::ProgramRun node = support::testing::run_shell(
      "node " + (folder / "harness.js").string() + " " + (folder / "bridge.js").string() + " 2>&1");
  const std::string& output = node.out;
  ASSERT_EQ(node.status, 0) << output;
  // The script logs refused opens to the console; the verdict is the last line.
  std::size_t last = output.find_last_of('\n', output.size() - 2);
  // The search starts at size() - 2 to step over the newline that ends the verdict. For
  // "log\n{}\n", 7 characters, it starts at index 5, finds index 3 and parses from index 4. With a
  // single line nothing is found and the whole output is parsed.
  Result<support::Json> got =
      support::parse_json(last == std::string::npos ? output : output.substr(last + 1));
  ASSERT_TRUE(got.ok()) << output;
  // True means the script cancelled the browser's own handling of the click. Target names match in
  // any letter case, and a named target counts like "_blank". The messages are compared in click
  // order; the fifth comes from the direct invoke without arguments, which must arrive as an empty
  // object.
  const support::Json expected = support::Json::parse(R"({
    "results": {"blankHttps": true, "namedHttp": true, "blankMail": true, "blankTel": true,
                "selfHttps": false, "topHttps": false, "noTarget": false, "blankFile": false,
                "blankApp": false, "middleButton": false, "notALink": false},
    "posted": [
      {"command": "plugin:shell|open", "args": {"path": "https://example.com/a"}},
      {"command": "plugin:shell|open", "args": {"path": "http://example.com/b"}},
      {"command": "plugin:shell|open", "args": {"path": "mailto:team@example.com"}},
      {"command": "plugin:shell|open", "args": {"path": "tel:+90555"}},
      {"command": "plugin:shell|open", "args": {}}],
    "replaced": false})");
  EXPECT_EQ(*got, expected);
}

TEST(Downloads, NamesAreMadeSafe) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  // Only the part after the last slash or backslash survives, so "dir/" leaves nothing and falls
  // back to "download". Leading dots, trailing dots and spaces, and control bytes are dropped.
  // When editing the escapes, note that \x takes every hex digit that follows, so a letter from a
  // to f right after one would change the byte.
  const Case cases[] = {
      {"korvessa-publish-backup.ppb", "korvessa-publish-backup.ppb"},
      {"yaz-koleksiyonu-ürün.zip", "yaz-koleksiyonu-ürün.zip"},
      {"../../.ssh/authorized_keys", "authorized_keys"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {".bashrc", "bashrc"},
      {"...", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"bad\x01na\nme\x7f.zip", "badname.zip"},
      {"trailing. . ", "trailing"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;

  std::string long_name;
  for (int i = 0; i < 150; ++i) long_name += "ğ";  // 300 bytes
  std::string cut = safe_download_name(long_name + ".zip");
  EXPECT_LE(cut.size(), 200u);
  EXPECT_TRUE(cut.ends_with(".zip"));
  // Without the 4 bytes of ".zip" only two-byte letters remain, so an odd count would mean half a
  // letter was kept.
  EXPECT_EQ((cut.size() - 4) % 2, 0u) << "cut inside a character";
  EXPECT_TRUE(cut.starts_with("ğğ"));
}

TEST(Downloads, NeverOverwriteAnExistingFile) {
  struct Case {
    std::string name;
    std::vector<std::string> present;
    std::string expected;
  };
  // The number goes before the last extension only, hence "site.tar (1).gz", and a leading dot
  // does not start an extension. Counting begins at 1 and takes the first free number, but only if
  // the plain name is taken: "pack (1).zip" alone leaves "pack.zip" free.
  const Case cases[] = {
      {"pack.zip", {}, "pack.zip"},
      {"pack.zip", {"pack.zip"}, "pack (1).zip"},
      {"pack.zip", {"pack.zip", "pack (1).zip", "pack (2).zip"}, "pack (3).zip"},
      {"pack.zip", {"pack (1).zip"}, "pack.zip"},
      {"README", {"README"}, "README (1)"},
      {"site.tar.gz", {"site.tar.gz"}, "site.tar (1).gz"},
      {".hidden", {".hidden"}, ".hidden (1)"},
  };
  const std::filesystem::path folder = "/home/user/Downloads";
  for (const auto& c : cases) {
    // Stands in for the disk, answering from the row's list, and checks that no candidate leaves
    // the download folder.
    auto exists = [&](const std::filesystem::path& p) {
      EXPECT_EQ(p.parent_path(), folder);
      return std::find(c.present.begin(), c.present.end(), p.filename().string()) !=
             c.present.end();
    };
    EXPECT_EQ(free_download_path(folder, c.name, exists), folder / c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvessa::shell
