#include "store/local_store.hpp"

#include <algorithm>
#include <memory>

#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/text.hpp"

namespace korvessa::store {

namespace {

// Longer than `limit` characters, counted as the interface counts them (UTF-16 units).
bool longer_than(const std::string& text, std::size_t limit) {
  return text.size() > limit && support::utf16_length(text) > limit;
}

bool has_image_longer_than(const model::Project& project, std::size_t limit) {
  return std::any_of(
      project.images.begin(), project.images.end(),
      [&](const model::ProjectImage& image) { return longer_than(image.data_url, limit); });
}

model::Project without_images_longer_than(model::Project project, std::size_t limit) {
  for (auto& image : project.images) {
    if (longer_than(image.data_url, limit)) image.data_url.clear();
  }
  return project;
}

// The project `element` holds, each picture the store left a mark for turned into the text
// it reads when first used.
model::Project project_of(support::Json&& element, const ArrayRead& read) {
  model::Project project = model::project_from_json(std::move(element));
  if (!read.deferred_text) return project;
  for (model::ProjectImage& image : project.images) {
    if (auto later = read.deferred_text(image.data_url.str())) image.data_url = std::move(*later);
  }
  return project;
}

}  // namespace

ProjectsRead read_projects(KeyValueStore& store, Strays strays) {
  ArrayRead read = store.read_elements(k_projects_key, strays);
  ProjectsRead out;
  out.damaged = std::move(read.damaged);
  out.damaged_pictures = std::move(read.damaged_pictures);
  for (auto& element : read.elements) {
    if (element.is_object()) {
      out.projects.push_back(project_of(std::move(element), read));
    } else {
      out.damaged.push_back({support::stringify(element, 0), "not a project", std::nullopt});
    }
  }
  for (auto& element : read.strays) {
    if (element.is_object()) {
      out.strays.push_back(project_of(std::move(element), read));
    }
  }
  return out;
}

std::optional<std::vector<ProjectSummary>> read_project_summaries(KeyValueStore& store) {
  return store.project_summaries(k_projects_key);
}

LoadedProjects load_projects(KeyValueStore& store, const support::Clock& clock,
                             support::IdGenerator& ids) {
  ProjectsRead read = read_projects(store, Strays::collect);
  LoadedProjects out;
  for (auto& project : read.projects) {
    out.list.push_back(std::make_shared<const model::Project>(std::move(project)));
  }
  auto listed = [&](const std::string& id) {
    return std::any_of(out.list.begin(), out.list.end(),
                       [&](const ProjectPtr& p) { return p->id == id; });
  };
  for (auto& project : read.strays) {
    if (listed(project.id)) continue;
    out.list.push_back(std::make_shared<const model::Project>(std::move(project)));
    ++out.report.recovered;
  }
  out.report.read = out.list.size();
  std::string stamp = support::iso_utc_ms(clock.now_ms());
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  std::replace(stamp.begin(), stamp.end(), '.', '-');
  if (!read.damaged.empty()) {
    auto kept = store.set_aside(k_projects_key, read.damaged, stamp);
    out.report.unreadable = read.damaged.size();
    if (kept.ok()) out.report.kept_at = *kept;
  }
  // What was found of a broken picture goes when its projects are written again: unless it
  // was kept, nothing is written.
  bool pictures_kept = true;
  if (!read.damaged_pictures.empty()) {
    auto kept = store.set_pictures_aside(k_projects_key, read.damaged_pictures, stamp);
    out.report.unreadable_pictures = read.damaged_pictures.size();
    pictures_kept = kept.ok();
    if (kept.ok()) out.report.pictures_kept_at = *kept;
  }
  if (out.list.empty() && read.damaged.empty()) {
    out.list.push_back(std::make_shared<const model::Project>(model::make_demo_project(clock)));
    (void)write_projects(store, out.list);
    add_history_entry(store, *out.list.front(), k_label_demo_created, clock, ids);
    return out;
  }
  if (!read.damaged.empty() || !read.strays.empty() || !read.damaged_pictures.empty()) {
    // The list is written as it now stands, which also drops the rows left outside it and
    // the references to pictures that are not there.
    if (pictures_kept) (void)write_projects(store, out.list);
  } else {
    store.adopt_projects(k_projects_key, out.list);
  }
  return out;
}

ProjectList reduced_projects(std::span<const ProjectPtr> projects) {
  ProjectList out;
  const std::size_t count = std::min(projects.size(), k_reduced_project_count);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (has_image_longer_than(*projects[i], k_reduced_image_chars)) {
      out.push_back(std::make_shared<const model::Project>(
          without_images_longer_than(*projects[i], k_reduced_image_chars)));
    } else {
      out.push_back(projects[i]);
    }
  }
  return out;
}

Status write_projects(KeyValueStore& store, std::span<const ProjectPtr> projects) {
  Status full = store.set_projects(k_projects_key, projects);
  if (full.ok()) return full;
  const ProjectList reduced = reduced_projects(projects);
  return store.set_projects(k_projects_key, reduced);
}

model::Project snapshot_of(const model::Project& project) {
  return without_images_longer_than(project, k_snapshot_image_chars);
}

void add_history_entry(KeyValueStore& store, const model::Project& project, std::string_view label,
                       const support::Clock& clock, support::IdGenerator& ids) {
  support::Json entry = support::Json::object();
  entry["id"] = model::generate_id(ids);
  entry["projectId"] = project.id;
  entry["at"] = support::iso_utc_ms(clock.now_ms());
  entry["label"] = std::string(label);
  entry["snapshot"] = model::to_json(snapshot_of(project));
  (void)store.prepend_entry(k_history_key, entry, k_max_history_entries);
}

std::vector<HistorySummary> read_history(KeyValueStore& store,
                                         std::optional<std::string_view> project_id) {
  return store.entry_summaries(k_history_key, project_id);
}

std::optional<model::Project> read_history_snapshot(KeyValueStore& store,
                                                    std::string_view project_id,
                                                    std::string_view entry_id) {
  for (const auto& element : store.read_elements(k_history_key, Strays::ignore).elements) {
    if (support::get_string(element, "id") != entry_id ||
        support::get_string(element, "projectId") != project_id) {
      continue;
    }
    const support::Json* snapshot = support::find(element, "snapshot");
    if (!snapshot || !snapshot->is_object()) return std::nullopt;
    return model::project_from_json(*snapshot);
  }
  return std::nullopt;
}

Status add_export_record(KeyValueStore& store, const model::ExportRecord& record) {
  support::Json records = support::Json::array();
  records.push_back(model::to_json(record));
  if (auto text = store.get(k_exports_key)) {
    auto parsed = support::parse_json(*text);
    if (parsed.ok() && parsed->is_array()) {
      for (auto& old : *parsed) {
        if (records.size() >= k_max_export_records) break;
        records.push_back(std::move(old));
      }
    }
  }
  return store.set(k_exports_key, support::stringify(records, 0));
}

std::vector<model::ExportRecord> read_export_records(KeyValueStore& store) {
  std::vector<model::ExportRecord> out;
  auto text = store.get(k_exports_key);
  if (!text) return out;
  auto parsed = support::parse_json(*text);
  if (!parsed.ok() || !parsed->is_array()) return out;
  for (const auto& value : *parsed) out.push_back(model::export_record_from_json(value));
  return out;
}

void write_session(KeyValueStore& store, const std::optional<std::string>& project_id,
                   std::string_view screen, const support::Clock& clock) {
  support::Json session = support::Json::object();
  session["projectId"] = project_id ? support::Json(*project_id) : support::Json(nullptr);
  session["screen"] = std::string(screen);
  session["at"] = support::iso_utc_ms(clock.now_ms());
  (void)store.set(k_session_key, support::stringify(session, 0));
}

SessionRecord read_session(KeyValueStore& store) {
  SessionRecord session;
  auto text = store.get(k_session_key);
  if (!text) return session;
  auto parsed = support::parse_json(*text);
  if (!parsed.ok() || !parsed->is_object()) return session;
  if (support::has_string(*parsed, "projectId")) {
    session.project_id = support::get_string(*parsed, "projectId");
  }
  session.screen = support::get_string(*parsed, "screen") == "work" ? "work" : "home";
  session.at = support::get_string(*parsed, "at");
  return session;
}

std::string normalize_interface_language(std::string_view code) {
  return code == "en" ? "en" : "tr";
}

std::string read_interface_language(KeyValueStore& store) {
  return interface_language_of(store.get(k_language_key));
}

std::string interface_language_of(const std::optional<std::string>& stored) {
  static constexpr std::string_view k_accepted[] = {"tr", "en", "zh", "hi", "es", "ar"};
  if (!stored) return "tr";
  const bool accepted =
      std::find(std::begin(k_accepted), std::end(k_accepted), *stored) != std::end(k_accepted);
  return normalize_interface_language(accepted ? *stored : "tr");
}

void write_interface_language(KeyValueStore& store, std::string_view code) {
  (void)store.set(k_language_key, code);
}

Autosave::Outcome Autosave::save_project(ProjectList& list, model::Project project, Manual manual,
                                         std::string_view label, Session session) {
  const support::EpochMs now = m_clock.now_ms();
  Outcome outcome;
  outcome.project =
      std::make_shared<const model::Project>(model::normalize_for_save(std::move(project), now));

  ProjectList next;
  next.reserve(list.size() + 1);
  next.push_back(outcome.project);
  for (const auto& other : list) {
    if (other->id != outcome.project->id) next.push_back(other);
  }
  list = std::move(next);

  const bool history_due = manual == Manual::yes || !m_last_history_ms ||
                           now - *m_last_history_ms > k_history_interval_ms;
  std::string history_label(label);
  if (history_label.empty()) {
    history_label = manual == Manual::yes ? k_label_manual_save : k_label_autosave;
  }

  // The list, the session and the snapshot go in as one transaction; when the list does
  // not fit, the whole step is tried again with the reduced list.
  auto attempt = [&](std::span<const ProjectPtr> projects) -> Status {
    const bool grouped = m_store.begin().ok();
    Status written = m_store.set_projects(k_projects_key, projects);
    if (!written.ok()) {
      if (grouped) m_store.rollback();
      return written;
    }
    if (session == Session::write) write_session(m_store, outcome.project->id, "work", m_clock);
    if (history_due) add_history_entry(m_store, *outcome.project, history_label, m_clock, m_ids);
    return grouped ? m_store.commit() : Status(Ok{});
  };

  Status done = attempt(list);
  if (!done.ok()) {
    const ProjectList reduced = reduced_projects(list);
    done = attempt(reduced);
    outcome.reduced = done.ok();
  }
  if (history_due) m_last_history_ms = now;
  outcome.saved = done.ok();
  if (!done.ok()) outcome.error = done.error().message;
  return outcome;
}

}  // namespace korvessa::store
