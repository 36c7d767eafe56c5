#pragma once
// The bridge between the page in the desktop window and the shell.
//
// In the window the page finds
//
//   window.__KORVESSA_HOST__.invoke(command, args) -> Promise
//
// which runs a named shell operation with a JSON argument object. The promise resolves with
// the operation's result (null for open) or rejects with an Error whose message says why.
// The one operation is "plugin:shell|open" with { path: address }: the address is opened by
// the system's default handler, outside the window. Outside the desktop window (a browser on
// `korvessa serve`) the object is absent.
//
// The same script sends clicks on links that open a new window (any target but _self,
// _parent and _top) to an http, https, mailto or tel address through that operation.

#include <functional>
#include <string_view>

#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

inline constexpr std::string_view k_open_command = "plugin:shell|open";
// Shows the folder the window saves files in (the user's Downloads) in the system's file
// manager; it takes no arguments, so the page cannot name any other place.
inline constexpr std::string_view k_show_downloads_command = "plugin:shell|showDownloads";

// Addresses longer than this are refused by the open operation.
inline constexpr std::size_t k_max_open_address = 8192;

// Whether the open operation may hand `address` to the system: http:// and https:// with a
// host, or mailto: and tel: with a value; no spaces or control characters. Anything else
// (file:, javascript:, data:, the application's own scheme, relative addresses) is refused,
// because the system's default handler would run or reveal local things.
[[nodiscard]] Status check_open_address(std::string_view address);

// Opens an address with the system's default handler.
using Opener = std::function<Status(std::string_view address)>;

// Shows the Downloads folder.
using FolderShower = std::function<Status()>;

// Runs one bridge call from the page: `command` with its `args` object. Open returns null
// once `open` has accepted the address; showDownloads returns null once `show_downloads`
// has (unknown without one). Unknown commands, a missing or non-text `path` and refused
// addresses are errors.
[[nodiscard]] Result<support::Json> invoke_bridge(std::string_view command,
                                                  const support::Json& args, const Opener& open,
                                                  const FolderShower& show_downloads = {});

// The script placed in the desktop window's page before any of its own: defines the bridge
// object and the click handler for new-window links. `handler` is the name of the script
// message handler that carries calls to the shell.
[[nodiscard]] std::string bridge_script(std::string_view handler);

}  // namespace korvessa::shell
