// A libmicrohttpd server with the browser host's admission rules, for the flood measurements
// of bench/host_floods.py only (scripts/measure-host-servers builds it; the product never
// links libmicrohttpd).
//
//   mhd_peer [--per-ip N] [--threads N]
//
// Listens on 127.0.0.1 at a free port and prints its address as `korvessa serve` does
// ("... http://127.0.0.1:PORT/#token=TOKEN"). The access handler decides at its first call,
// from the head alone and before any byte of the body is handed over: Host must name this
// server, an Origin another site is refused, the API needs the token in X-Korvessa-Token,
// and only the API takes a body (at most 1 MiB). Answers: GET /api/version a small JSON,
// any other API path {"received": n} after its body, every other GET a page of 798 bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
// After the socket headers: it needs their types.
#include <microhttpd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t k_max_body = std::size_t{1} << 20;

struct Peer {
  std::string token;
  std::string own_hosts[2];
  std::string own_origins[2];
  std::string page;
};

Peer g_peer;

struct Request {
  std::size_t limit = 0;
  std::size_t received = 0;
  bool refused = false;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_api(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }

bool is_read(std::string_view method) { return method == "GET" || method == "HEAD"; }

MHD_Result answer(MHD_Connection* connection, unsigned status, std::string_view type,
                  std::string_view body) {
  MHD_Response* response = MHD_create_response_from_buffer(
      body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(type).c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result refuse(MHD_Connection* connection, unsigned status, std::string_view text) {
  return answer(connection, status, "text/plain; charset=utf-8", text);
}

// Every Origin header counts, as in the host.
MHD_Result look_at_origin(void* foreign, MHD_ValueKind, const char* key, const char* value) {
  if (!equal_ignoring_case(key, "Origin")) return MHD_YES;
  const std::string_view origin = value ? value : "";
  if (!equal_ignoring_case(origin, g_peer.own_origins[0]) &&
      !equal_ignoring_case(origin, g_peer.own_origins[1])) {
    *static_cast<bool*>(foreign) = true;
  }
  return MHD_YES;
}

MHD_Result look_at_token(void* found, MHD_ValueKind, const char* key, const char* value) {
  if (equal_ignoring_case(key, "X-Korvessa-Token") && value && g_peer.token == value) {
    *static_cast<bool*>(found) = true;
  }
  return MHD_YES;
}

// The first call sees the head alone: every refusal is decided there, body unread.
MHD_Result admit(MHD_Connection* connection, std::string_view path, std::string_view method,
                 Request& request) {
  const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
  if (!host || (!equal_ignoring_case(host, g_peer.own_hosts[0]) &&
                !equal_ignoring_case(host, g_peer.own_hosts[1]))) {
    request.refused = true;
    return refuse(connection, 403, "Refused: this server answers only to its own address.\n");
  }
  bool foreign_origin = false;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, look_at_origin, &foreign_origin);
  if (foreign_origin) {
    request.refused = true;
    return refuse(connection, 403, "Refused: requests from other sites are not accepted.\n");
  }
  if (is_api(path)) {
    bool has_token = false;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, look_at_token, &has_token);
    if (!has_token) {
      request.refused = true;
      return refuse(connection, 403, "Refused: open the address that was printed.\n");
    }
  }
  request.limit = (is_read(method) || !path.starts_with("/api/")) ? 0 : k_max_body;
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  const char* chunked =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  const bool has_body = (length && std::strtoull(length, nullptr, 10) > 0) || chunked;
  if (has_body && request.limit == 0) {
    request.refused = true;
    return refuse(connection, 413, "The request body is too large.\n");
  }
  if (length && std::strtoull(length, nullptr, 10) > request.limit) {
    request.refused = true;
    return refuse(connection, 413, "The request body is too large.\n");
  }
  return MHD_YES;
}

MHD_Result handle(void*, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, std::size_t* upload_data_size, void** state) {
  auto* request = static_cast<Request*>(*state);
  if (!request) {
    request = new Request;
    *state = request;
    return admit(connection, url, method, *request);
  }
  if (request->refused) {
    *upload_data_size = 0;
    return MHD_YES;
  }
  if (*upload_data_size > 0) {
    request->received += *upload_data_size;
    *upload_data_size = 0;
    if (request->received > request->limit) {
      // A chunked body that grew past the limit: a response cannot be queued mid-body in
      // this version, so the connection is closed.
      return MHD_NO;
    }
    return MHD_YES;
  }
  const std::string_view path = url;
  if (path == "/api/version" && is_read(method)) {
    return answer(connection, 200, "application/json", "{\"version\":0}");
  }
  if (is_api(path)) {
    return answer(connection, 200, "application/json",
                  "{\"received\":" + std::to_string(request->received) + "}");
  }
  if (!is_read(method)) return refuse(connection, 405, "Method not allowed\n");
  return answer(connection, 200, "text/html; charset=utf-8", g_peer.page);
}

void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<Request*>(*state);
  *state = nullptr;
}

std::string random_token() {
  unsigned char bytes[24];
  FILE* random = std::fopen("/dev/urandom", "rb");
  if (!random || std::fread(bytes, 1, sizeof bytes, random) != sizeof bytes) std::abort();
  std::fclose(random);
  std::string out;
  for (unsigned char b : bytes) {
    constexpr char k_hex[] = "0123456789abcdef";
    out += k_hex[b >> 4];
    out += k_hex[b & 15];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned per_ip = 0;
  unsigned threads = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const auto value = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    if (name == "--per-ip") {
      per_ip = value;
    } else if (name == "--threads") {
      threads = value;
    } else {
      std::fprintf(stderr, "usage: mhd_peer [--per-ip N] [--threads N]\n");
      return 2;
    }
  }
  g_peer.token = random_token();
  g_peer.page = "<!doctype html>" + std::string(798 - 15, ' ');

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // Heads up to 64 KiB must fit in a connection's memory pool, with room for its buffers.
  const std::size_t memory = 160 * 1024;
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, handle, nullptr,
      MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE, threads,
      MHD_OPTION_CONNECTION_LIMIT, 512u, MHD_OPTION_PER_IP_CONNECTION_LIMIT, per_ip,
      MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 128u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_NOTIFY_COMPLETED, completed, nullptr,
      MHD_OPTION_END);
  if (!daemon) {
    std::fprintf(stderr, "mhd_peer: the daemon did not start\n");
    return 1;
  }
  const int port = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
  g_peer.own_hosts[0] = "127.0.0.1:" + std::to_string(port);
  g_peer.own_hosts[1] = "localhost:" + std::to_string(port);
  g_peer.own_origins[0] = "http://" + g_peer.own_hosts[0];
  g_peer.own_origins[1] = "http://" + g_peer.own_hosts[1];
  std::printf("mhd_peer is running at http://127.0.0.1:%d/#token=%s\n", port, g_peer.token.c_str());
  std::fflush(stdout);

  int caught = 0;
  sigwait(&stop_signals, &caught);
  MHD_stop_daemon(daemon);
  return 0;
}
