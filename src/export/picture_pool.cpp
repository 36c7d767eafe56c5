#include "export/picture_pool.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "export/zip_writer.hpp"
#include "images/codec.hpp"
#include "support/data_url.hpp"
#include "support/digest.hpp"
#include "support/file_io.hpp"
#include "support/processors.hpp"

namespace korvessa::export_ {

namespace {

// Each worker holds a canvas, resampling buffers and one decoded source: about this many
// bytes per pixel of the largest picture the export renders (40 MB measured for a 2000 × 2000
// picture from a 100-MP PNG). The workers together stay within the budget, however many
// processors the machine has: eight workers for pictures of 2000 × 2000.
constexpr double k_worker_bytes_per_picture_pixel = 10;
constexpr double k_workers_budget_bytes = 320.0 * 1024 * 1024;

// Render workspaces outlive the workers that used them: the next export starts with
// canvases and buffers already grown and touched, not with fresh pages to fault in.
class WorkspaceShelf {
 public:
  std::unique_ptr<images::RenderWorkspace> take() {
    std::lock_guard lock(m_mutex);
    if (m_free.empty()) return std::make_unique<images::RenderWorkspace>();
    auto workspace = std::move(m_free.back());
    m_free.pop_back();
    return workspace;
  }
  void give_back(std::unique_ptr<images::RenderWorkspace> workspace) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(std::move(workspace));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<images::RenderWorkspace>> m_free;
};

WorkspaceShelf& workspace_shelf() {
  static WorkspaceShelf* shelf = new WorkspaceShelf;  // never destroyed: workers may outlive exit
  return *shelf;
}

}  // namespace

std::vector<std::size_t> picture_sources(const model::Project& project, bool originals_readable) {
  std::unordered_map<std::string, std::size_t> by_original;
  std::unordered_map<std::string_view, std::size_t> by_data;
  std::vector<std::size_t> source_of(project.images.size());
  std::size_t sources = 0;
  for (std::size_t i = 0; i < project.images.size(); ++i) {
    const model::ProjectImage& image = project.images[i];
    const bool original =
        !image.original_data_url.empty() || (!image.original_hash.empty() && originals_readable);
    if (original) {
      const auto [it, added] = by_original.emplace(
          image.original_data_url.empty() ? "#" + image.original_hash
                                          : support::sha256_hex(image.original_data_url),
          sources);
      source_of[i] = it->second;
      if (added) ++sources;
    } else {
      const auto [it, added] = by_data.emplace(image.data_url, sources);
      source_of[i] = it->second;
      if (added) ++sources;
    }
  }
  return source_of;
}

PicturePool::PicturePool(const model::Project& project, std::string language, int spool_fd,
                         unsigned threads, ProgressCallback progress,
                         model::OriginalReader originals)
    : m_project(project),
      m_language(std::move(language)),
      m_spool_fd(spool_fd),
      m_threads(threads ? threads : support::usable_processors()),
      m_progress(std::move(progress)),
      m_originals(std::move(originals)) {
  m_source_of_image = picture_sources(project, bool(m_originals));
  for (std::size_t i = 0; i < project.images.size(); ++i) {
    if (m_source_of_image[i] != m_sources.size()) continue;  // a source met before
    const model::ProjectImage& image = project.images[i];
    const bool original =
        !image.original_data_url.empty() || (!image.original_hash.empty() && m_originals);
    m_sources.push_back(Source{.image = i, .original = original});
  }
}

PicturePool::~PicturePool() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& t : m_workers) t.join();
}

std::size_t PicturePool::add(std::size_t image, const catalogue::ImageSlot& slot) {
  ++m_uses;
  std::size_t source = m_source_of_image.at(image);
  images::Size size = images::target_size(slot);
  Key key{source,
          size.width,
          size.height,
          int(images::fit_mode(slot)),
          int(images::output_format(slot)),
          images::max_mb(slot)};
  auto [it, added] = m_by_key.emplace(key, m_jobs.size());
  if (added) {
    Job job;
    job.source = source;
    job.image = image;
    job.slot = &slot;
    m_jobs.push_back(std::move(job));
    ++m_sources[source].pending;
  }
  return it->second;
}

void PicturePool::start() {
  if (m_jobs.empty()) return;
  // Every picture of one source in a row: a source's pixels are freed after its last
  // picture, so at most one source per worker is held at a time, however many there are.
  // The spool keeps the finished pictures until the archive reaches them.
  m_order.resize(m_jobs.size());
  for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  std::stable_sort(m_order.begin(), m_order.end(), [this](std::size_t a, std::size_t b) {
    return m_jobs[a].source < m_jobs[b].source;
  });
  if (m_cache) {
    std::vector<std::vector<std::string>> uses(m_sources.size());
    for (const Job& job : m_jobs) uses[job.source].push_back(RenderCache::use_text(*job.slot));
    for (std::size_t source = 0; source < m_sources.size(); ++source) {
      std::sort(uses[source].begin(), uses[source].end());
      for (const std::string& use : uses[source]) {
        m_sources[source].uses += use;
        m_sources[source].uses += ';';
      }
    }
  }
  double largest = 1;
  for (const Job& job : m_jobs) {
    const images::Size size = images::target_size(*job.slot);
    largest = std::max(largest, double(size.width) * double(size.height));
  }
  const auto affordable = static_cast<std::size_t>(
      std::max(1.0, k_workers_budget_bytes / (largest * k_worker_bytes_per_picture_pixel)));
  const unsigned count = std::min({std::size_t(m_threads), m_jobs.size(), affordable});
  for (unsigned i = 0; i < count; ++i) m_workers.emplace_back([this] { work(); });
}

std::shared_ptr<const Result<images::DecodedImage>> PicturePool::decoded(std::size_t source) {
  std::unique_lock lock(m_mutex);
  Source& s = m_sources[source];
  // Another worker may be decoding this source already: wait for it rather than decoding
  // the same data twice.
  m_changed.wait(lock, [&] { return s.decoded || !s.decoding || m_stop; });
  if (s.decoded) return s.decoded;
  s.decoding = true;
  lock.unlock();
  // Decoded no larger than its largest use needs: a huge source costs memory of that size.
  auto largest_use = [this, source](int width, int height) {
    double largest = 0;
    for (const Job& job : m_jobs)
      if (job.source == source)
        largest = std::max(largest, images::draw_scale(*job.slot, width, height));
    return largest;
  };
  auto result = std::make_shared<const Result<images::DecodedImage>>(decode(s, largest_use));
  lock.lock();
  s.decoded = result;
  s.decoding = false;
  lock.unlock();
  m_changed.notify_all();
  return result;
}

Result<images::DecodedImage> PicturePool::decode(const Source& source,
                                                 const images::DrawScale& scale) const {
  const model::ProjectImage& image = m_project.images[source.image];
  if (source.original) {
    // An original of any size is decoded reduced as far as its largest use allows.
    std::optional<std::string> bytes;
    if (!image.original_data_url.empty()) {
      if (auto parsed = support::parse_data_url(image.original_data_url))
        bytes = std::move(parsed->bytes);
    } else {
      bytes = m_originals(image.original_hash);
    }
    if (bytes) {
      auto decoded = images::decode_image(*bytes, scale, 0);
      if (decoded) return decoded;
    }
    // An original that is gone or unreadable: the reduced copy still serves.
  }
  return images::decode_data_url(image.data_url, scale);
}

void PicturePool::work() {
  std::unique_ptr<images::RenderWorkspace> workspace = workspace_shelf().take();
  for (;;) {
    std::size_t id;
    {
      std::lock_guard lock(m_mutex);
      if (m_stop || m_next >= m_order.size()) break;
      id = m_order[m_next++];
    }
    finish(id, render(m_jobs[id], *workspace));
  }
  workspace_shelf().give_back(std::move(workspace));
}

std::string PicturePool::cache_key(const Job& job) {
  const Source& source = m_sources[job.source];
  std::string digest;
  {
    std::lock_guard lock(m_mutex);
    digest = source.digest;
  }
  if (digest.empty()) {
    // Two workers may both get here for one source; they compute the same digest.
    const model::ProjectImage& image = m_project.images[source.image];
    if (!source.original) {
      digest = support::sha256_hex(image.data_url);
    } else if (image.original_data_url.empty()) {
      digest = "original:" + image.original_hash;
    } else {
      auto parsed = support::parse_data_url(image.original_data_url);
      digest = "original:" + support::sha256_hex(parsed ? parsed->bytes : std::string());
    }
    std::lock_guard lock(m_mutex);
    m_sources[job.source].digest = digest;
  }
  return RenderCache::key(digest, source.uses, *job.slot);
}

Result<images::RenderedImage> PicturePool::render(const Job& job,
                                                  images::RenderWorkspace& workspace) {
  const std::string& name = m_project.images[job.image].name;
  std::string key;
  if (m_cache) {
    key = cache_key(job);
    if (auto kept = m_cache->find(key)) {
      ++m_reused;
      return images::rendered_image(std::move(kept->bytes), kept->quality, kept->source_width,
                                    kept->source_height, name, *job.slot, m_language);
    }
  }
  auto source = decoded(job.source);
  if (!source->ok()) return source->error();
  auto rendered = images::render_for_slot(source->value(), name, *job.slot, m_language, workspace);
  if (m_cache && rendered.ok()) {
    m_cache->keep(
        key, RenderCache::Picture{rendered->bytes, int(std::lround(rendered->report.quality * 100)),
                                  source->value().own_width(), source->value().own_height()});
  }
  return rendered;
}

void PicturePool::finish(std::size_t id, Result<images::RenderedImage> rendered) {
  std::optional<Picture> picture;
  std::optional<Error> error;
  if (rendered.ok()) {
    const std::string& bytes = rendered->bytes;
    std::uint64_t offset;
    {
      std::lock_guard lock(m_mutex);
      offset = m_spool_end;
      m_spool_end += bytes.size();
    }
    if (Status kept = support::write_at(m_spool_fd, bytes, offset); !kept.ok()) {
      error =
          make_error(ErrorCategory::io, "cannot keep a rendered picture: " + kept.error().message);
    }
    if (!error) {
      picture = Picture{SpooledBytes{m_spool_fd, offset, bytes.size(), crc32(bytes)},
                        std::move(rendered->report)};
    }
  } else {
    error = rendered.error();
  }

  std::size_t done;
  {
    std::lock_guard lock(m_mutex);
    Job& job = m_jobs[id];
    job.picture = std::move(picture);
    job.error = std::move(error);
    job.done = true;
    Source& s = m_sources[job.source];
    if (--s.pending == 0) s.decoded.reset();  // its last picture: free the pixels
    done = ++m_done;
  }
  m_changed.notify_all();
  if (m_progress) {
    // Two workers may get here in the other order than they counted: a count lower than
    // one told already is left out, so the progress never goes back.
    std::lock_guard lock(m_progress_mutex);
    if (done > m_reported) {
      m_reported = done;
      m_progress(done, m_jobs.size());
    }
  }
}

Result<const PicturePool::Picture*> PicturePool::wait(std::size_t id) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_jobs[id].done; });
  const Job& job = m_jobs[id];
  if (job.error) return *job.error;
  return &*job.picture;
}

}  // namespace korvessa::export_
