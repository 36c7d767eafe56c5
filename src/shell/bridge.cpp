/*
 * Carries calls from the page in the desktop window to the shell and decides which addresses may
 * leave it. The generated script posts a command with its arguments to the message handler.
 * invoke_bridge then picks the operation by exact command name and, for open, runs
 * check_open_address before the opener sees the address. Nothing here keeps state between calls.
 */
#include "shell/bridge.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>

namespace korvessa::shell {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

Error refused(std::string_view why) {
  return make_error(ErrorCategory::invalid_input, fmt::format("address refused: {}", why));
}

}  // namespace

Status check_open_address(std::string_view address) {
  if (address.empty()) return refused("it is empty");
  if (address.size() > k_max_open_address) return refused("it is too long");
  for (unsigned char c : address) {
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8 text, pass here, while as
    // negative chars they would count as below 0x20.
    if (c <= 0x20 || c == 0x7f) return refused("it contains spaces or control characters");
  }
  for (std::string_view scheme : {"https://", "http://"}) {
    if (starts_with_ignoring_case(address, scheme)) {
      std::string_view rest = address.substr(scheme.size());
      if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        return refused("it names no host");
      }
      return Ok{};
    }
  }
  for (std::string_view scheme : {"mailto:", "tel:"}) {
    if (starts_with_ignoring_case(address, scheme)) {
      if (address.size() == scheme.size()) return refused("it is incomplete");
      return Ok{};
    }
  }
  return refused("only http, https, mailto and tel addresses are opened");
}

Result<support::Json> invoke_bridge(std::string_view command, const support::Json& args,
                                    const Opener& open, const FolderShower& show_downloads) {
  if (command == k_show_downloads_command && show_downloads) {
    KORVESSA_TRY(show_downloads());
    return support::Json(nullptr);
  }
  if (command != k_open_command) {
    return make_error(ErrorCategory::invalid_input, fmt::format("unknown command \"{}\"", command));
  }
  // Arguments that are not an object leave `path` null and so end in the same error as a missing
  // one.
  const support::Json* path = args.is_object() ? support::find(args, "path") : nullptr;
  if (!path || !path->is_string()) {
    return make_error(ErrorCategory::invalid_input, "open needs a text \"path\"");
  }
  const std::string address = path->get<std::string>();
  KORVESSA_TRY(check_open_address(address));
  KORVESSA_TRY(open(address));
  return support::Json(nullptr);
}

std::string bridge_script(std::string_view handler) {
  // Doubled braces are fmt's escape for single ones in the script; {0} becomes `handler` and {1}
  // the open command. `handler` lands unescaped inside a quoted JavaScript string, so it must hold
  // no quotes or backslashes.
  return fmt::format(R"js((() => {{
  const channel = window.webkit && window.webkit.messageHandlers &&
                  window.webkit.messageHandlers["{0}"];
  if (!channel) return;
  const invoke = (command, args) =>
    channel.postMessage({{ command: String(command), args: args == null ? {{}} : args }});
  Object.defineProperty(window, "__KORVESSA_HOST__", {{
    value: Object.freeze({{ invoke }}),
    enumerable: false, configurable: false, writable: false,
  }});
  const external = /^(https?:\/\/|mailto:|tel:)/i;
  const sameWindow = new Set(["", "_self", "_parent", "_top"]);
  document.addEventListener("click", (event) => {{
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || sameWindow.has((link.getAttribute("target") || "").toLowerCase())) return;
    if (!external.test(link.href)) return;
    event.preventDefault();
    invoke("{1}", {{ path: link.href }}).catch((error) => console.error(error));
  }}, true);
}})();
)js",
                     handler, k_open_command);
}

}  // namespace korvessa::shell
