#include "model/project_file.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/build_settings.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/text.hpp"

namespace korvessa::model {

using support::Json;

std::optional<std::string> original_data_url(const ProjectImage& image,
                                             const OriginalReader& read) {
  if (!image.original_data_url.empty()) return image.original_data_url.str();
  if (image.original_hash.empty() || !read) return std::nullopt;
  auto bytes = read(image.original_hash);
  if (!bytes) return std::nullopt;
  return support::build_data_url_base64(
      image.media_type.empty() ? "application/octet-stream" : image.media_type, *bytes);
}

namespace {

// `project` as a file that carries projects holds it: the store's reference to each original
// left out, and the original itself put in by `original(index, data URL)` when given.
Json file_project_json(
    const Project& project,
    const std::function<void(Json& image, std::size_t index, const ProjectImage& item)>& original) {
  Json out = to_json(project);
  auto images = out.find("images");
  if (images == out.end() || !images->is_array()) return out;
  std::size_t index = 0;
  for (Json& image : *images) {
    if (!image.is_object()) continue;
    image.erase("originalHash");
    if (index < project.images.size() && original) original(image, index, project.images[index]);
    ++index;
  }
  return out;
}

}  // namespace

Json project_file_json(const Project& project, std::string_view sales_selection,
                       support::EpochMs exported_at, const OriginalDataUrl& originals) {
  Project exported = project;
  exported.sales_language_selection = std::string(sales_selection);
  Json out = Json::object();
  out["app"] = k_app_name;
  out["fileType"] = k_project_file_type;
  out["version"] = k_file_format_version;
  out["exportedAt"] = support::iso_utc_ms(exported_at);
  out["project"] =
      file_project_json(exported, [&](Json& image, std::size_t, const ProjectImage& item) {
        if (!originals || !item.has_original()) return;
        if (auto url = originals(item)) image["originalDataUrl"] = std::move(*url);
      });
  return out;
}

std::string project_file_content(const Project& project, std::string_view sales_selection,
                                 support::EpochMs exported_at, const OriginalDataUrl& originals) {
  return support::stringify(project_file_json(project, sales_selection, exported_at, originals));
}

Json backup_json(std::span<const Project> projects, support::EpochMs exported_at) {
  Json list = Json::array();
  for (const Project& project : projects) list.push_back(file_project_json(project, {}));
  Json out = Json::object();
  out["app"] = k_app_name;
  out["version"] = k_file_format_version;
  out["exportedAt"] = support::iso_utc_ms(exported_at);
  out["fileType"] = k_backup_file_type;
  out["release"] = k_file_format_version;
  out["projects"] = std::move(list);
  return out;
}

std::string backup_content(std::span<const Project> projects, support::EpochMs exported_at) {
  return support::stringify(backup_json(projects, exported_at));
}

Status write_backup(std::span<const Project> projects, support::EpochMs exported_at,
                    const OriginalDataUrl& originals, const WriteText& write) {
  // The frame of the file with an empty list, cut where the projects go.
  const std::string frame = backup_content({}, exported_at);
  const std::size_t list = frame.rfind("[]");
  KORVESSA_TRY(write(std::string_view(frame).substr(0, list + 1)));
  // Each project as the list holds it, two levels in, with a mark where each original goes:
  // the original is read and written only when the text reaches it.
  const std::string mark_start = "\\u0001original:";
  for (std::size_t p = 0; p < projects.size(); ++p) {
    std::vector<const ProjectImage*> carried;
    Json json =
        file_project_json(projects[p], [&](Json& image, std::size_t, const ProjectImage& item) {
          if (!originals || !item.has_original()) return;
          image["originalDataUrl"] = "\x01original:" + std::to_string(carried.size()) + "\x01";
          carried.push_back(&item);
        });
    std::string text = support::stringify(json);
    std::string indented = p == 0 ? "\n    " : ",\n    ";
    for (char c : text) {
      indented += c;
      if (c == '\n') indented += "    ";
    }
    std::string_view rest = indented;
    for (std::size_t k = 0; k < carried.size(); ++k) {
      const std::string mark = "\"" + mark_start + std::to_string(k) + "\\u0001\"";
      const std::size_t at = rest.find(mark);
      if (at == std::string_view::npos) break;
      KORVESSA_TRY(write(rest.substr(0, at)));
      const std::optional<std::string> url = originals(*carried[k]);
      KORVESSA_TRY(write(support::stringify(Json(url.value_or(std::string())))));
      rest.remove_prefix(at + mark.size());
    }
    KORVESSA_TRY(write(rest));
  }
  if (!projects.empty()) KORVESSA_TRY(write("\n  "));
  return write(std::string_view(frame).substr(list + 1));
}

namespace {

// Parses a file's text as import reads it: at most the largest importable size; reading it as
// UTF-8 text decodes it, so a byte-order mark is dropped and stray bytes become U+FFFD
// instead of spoiling the whole file.
Result<Json> parse_file_text(std::string_view text) {
  if (text.size() > k_max_project_file_bytes) {
    return make_error(ErrorCategory::invalid_input, fmt::format("the file is larger than {} MiB",
                                                                k_max_project_file_bytes >> 20));
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto parsed = support::parse_json(text, k_max_project_json_depth);
  if (!parsed) {
    std::string repaired = support::to_utf8(support::to_utf32(text));
    if (repaired != text) parsed = support::parse_json(repaired, k_max_project_json_depth);
  }
  return parsed;
}

// Why `project` (its JSON as a file holds it) is past the bounds a project keeps to, in
// `lang` ("tr" or else English); nothing when it is within them.
std::optional<std::string> over_limits(const Json& project, std::string_view lang) {
  const bool tr = lang == "tr";
  if (const Json* images = support::find(project, "images");
      images && images->is_array() && images->size() > k_max_project_media) {
    return tr ? fmt::format("bir projede en çok {} görsel ve video olabilir, bu dosyada {} var",
                            k_max_project_media, images->size())
              : fmt::format("a project holds at most {} images and videos, this file has {}",
                            k_max_project_media, images->size());
  }
  // Every text but the pictures' data.
  std::optional<std::string> found;
  auto walk = [&](auto& self, const Json& value, std::string_view key) -> void {
    if (found) return;
    if (value.is_string()) {
      if (key == "dataUrl" || key == "originalDataUrl") return;
      const std::size_t units = support::utf16_length(value.get_ref<const std::string&>());
      if (units > k_max_project_text_units) {
        found = tr ? fmt::format("\"{}\" metni {} karakter; bir metin en çok {} karakter olabilir",
                                 key, units, k_max_project_text_units)
                   : fmt::format("the text \"{}\" is {} characters long; a text holds at most {}",
                                 key, units, k_max_project_text_units);
      }
    } else if (value.is_object()) {
      for (const auto& [name, item] : value.items()) self(self, item, name);
    } else if (value.is_array()) {
      for (const Json& item : value) self(self, item, key);
    }
  };
  walk(walk, project, "");
  return found;
}

bool has_id(const Json& value) {
  if (!value.is_object()) return false;
  auto it = value.find("id");
  return it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

bool is_backup_text(std::string_view text) {
  auto parsed = parse_file_text(text);
  return parsed && parsed->is_object() &&
         support::get_string(*parsed, "fileType") == k_backup_file_type;
}

BackupRead read_backup(std::string_view text, std::string_view interface_lang,
                       support::IdGenerator& ids, const support::Clock& clock) {
  BackupRead read;
  auto parsed = parse_file_text(text);
  if (!parsed) {
    read.status = ImportStatus::unreadable;
    read.detail = parsed.error().message;
    return read;
  }
  const Json* projects = parsed->is_object() ? support::find(*parsed, "projects") : nullptr;
  if (!projects || !projects->is_array()) {
    read.detail = "the file holds no list of projects";
    return read;
  }
  const support::EpochMs now = clock.now_ms();
  for (const Json& entry : *projects) {
    if (!has_id(entry)) continue;
    if (auto over = over_limits(entry, "en")) {
      read.status = ImportStatus::unreadable;
      read.projects.clear();
      read.detail = "the project \"" + support::get_string(entry, "name") + "\": " + *over;
      return read;
    }
    Project project = complete_with_defaults(project_from_json(entry), interface_lang, now);
    project.id = generate_id(ids);
    project.updated_at = support::iso_utc_ms(now);
    read.projects.push_back(std::move(project));
  }
  if (read.projects.empty()) {
    read.detail = "the backup holds no project with an id";
    return read;
  }
  read.status = ImportStatus::imported;
  return read;
}

namespace {

// Builds each element of a backup's `projects` list as it is read and hands it over whole;
// an `originalDataUrl` of an image goes to `keep` as soon as it is read, and only the hash
// it is kept under stays. Everything outside the list is passed over but `fileType`.
class BackupReader final : public nlohmann::json_sax<Json> {
 public:
  BackupReader(const KeepOriginal& keep, std::function<void(Json&&)> project)
      : m_keep(keep), m_project(std::move(project)) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool binary(binary_t&) override { return put(Json(nullptr)); }
  bool string(string_t& v) override {
    if (m_depth == 1 && m_key == "fileType") file_type = v;
    // An image's original: kept now, named by its hash from here on.
    if (!m_stack.empty() && m_key == "originalDataUrl" && m_stack.back()->is_object() &&
        m_stack.size() >= 3) {
      std::optional<std::string> hash = m_keep ? m_keep(v) : std::nullopt;
      if (hash) (*m_stack.back())["originalHash"] = std::move(*hash);
      string_t().swap(v);
      return true;
    }
    return put(Json(std::move(v)));
  }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    m_key = k;
    if (m_depth == 1) m_in_projects = k == "projects";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

  std::string file_type;
  std::string error;
  bool saw_projects = false;

 private:
  // A value inside a project goes into the one being built.
  bool put(Json value) {
    if (m_stack.empty()) return true;
    Json& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
    } else {
      parent[m_key] = std::move(value);
    }
    return true;
  }
  bool open(Json value) {
    if (++m_depth > k_max_project_json_depth + 3) {
      error = "the file is nested too deeply";
      return false;
    }
    if (m_depth == 2 && m_in_projects && value.is_array()) saw_projects = true;
    if (m_depth == 3 && m_in_projects && saw_projects) {
      m_current = std::move(value);
      m_stack.push_back(&m_current);
      return true;
    }
    if (m_stack.empty()) return true;
    Json& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      m_stack.push_back(&parent.back());
    } else {
      Json& slot = parent[m_key];
      slot = std::move(value);
      m_stack.push_back(&slot);
    }
    return true;
  }
  bool close() {
    --m_depth;
    if (m_stack.empty()) return true;
    m_stack.pop_back();
    if (m_stack.empty()) {
      m_project(std::move(m_current));
      m_current = Json();
    }
    return true;
  }

  const KeepOriginal& m_keep;
  std::function<void(Json&&)> m_project;
  std::vector<Json*> m_stack;
  Json m_current;
  std::string m_key;
  int m_depth = 0;
  bool m_in_projects = false;
};

}  // namespace

BackupRead read_backup_stream(std::istream& in, std::string_view interface_lang,
                              support::IdGenerator& ids, const support::Clock& clock,
                              const KeepOriginal& keep) {
  BackupRead read;
  const support::EpochMs now = clock.now_ms();
  std::string over_detail;
  BackupReader reader(keep, [&](Json&& entry) {
    if (!over_detail.empty() || !has_id(entry)) return;
    if (auto over = over_limits(entry, "en")) {
      over_detail = "the project \"" + support::get_string(entry, "name") + "\": " + *over;
      return;
    }
    Project project = complete_with_defaults(project_from_json(entry), interface_lang, now);
    project.id = generate_id(ids);
    project.updated_at = support::iso_utc_ms(now);
    read.projects.push_back(std::move(project));
  });
  // A byte-order mark is passed over, as reading the file as UTF-8 text does.
  if (in.peek() == 0xEF) {
    char mark[3] = {};
    in.read(mark, 3);
    if (std::string_view(mark, 3) != "\xEF\xBB\xBF") {
      read.status = ImportStatus::unreadable;
      read.detail = "the file is not UTF-8 JSON";
      return read;
    }
  }
  const bool parsed = Json::sax_parse(in, &reader);
  if (!parsed || !over_detail.empty()) {
    read.status = ImportStatus::unreadable;
    read.projects.clear();
    read.detail = over_detail.empty() ? reader.error : over_detail;
    return read;
  }
  if (reader.file_type != k_backup_file_type || !reader.saw_projects) {
    read.projects.clear();
    read.detail = "the file holds no list of projects";
    return read;
  }
  if (read.projects.empty()) {
    read.detail = "the backup holds no project with an id";
    return read;
  }
  read.status = ImportStatus::imported;
  return read;
}

ImportOutcome import_project(std::string_view text, std::string_view interface_lang,
                             support::IdGenerator& ids, const support::Clock& clock,
                             Identity identity) {
  ImportOutcome outcome;
  auto unreadable = [&](std::string detail) {
    outcome.status = ImportStatus::unreadable;
    outcome.message = std::string(k_import_unreadable_message);
    outcome.detail = std::move(detail);
    return outcome;
  };
  auto parsed = parse_file_text(text);
  if (!parsed) return unreadable(parsed.error().message);

  const Json& root = *parsed;
  const Json* candidate = &root;
  if (root.is_object()) {
    if (auto it = root.find("project"); it != root.end()) candidate = &*it;
  }
  if (!has_id(*candidate)) {
    outcome.status = ImportStatus::ignored;
    outcome.detail = "the file holds no project with an id";
    return outcome;
  }
  // Refused whole, with the bound it is past: the alert in the interface language, the
  // detail (for the command line) in English.
  if (auto over = over_limits(*candidate, interface_lang)) {
    outcome.status = ImportStatus::unreadable;
    outcome.message = (interface_lang == "tr" ? "Proje dosyası okunamadı: "
                                              : "The project file could not be read: ") +
                      *over + ".";
    outcome.detail = over_limits(*candidate, "en").value_or(*over);
    return outcome;
  }

  const support::EpochMs now = clock.now_ms();
  Project project = complete_with_defaults(project_from_json(*candidate), interface_lang, now);
  if (identity == Identity::renew) {
    project.id = generate_id(ids);
    project.updated_at = support::iso_utc_ms(now);
  }
  outcome.status = ImportStatus::imported;
  outcome.project = std::move(project);
  return outcome;
}

}  // namespace korvessa::model
