#pragma once
// Renders the pictures of one export in parallel, each distinct picture once.
//
// Two uses give the same bytes when their source data, target size, fit, format and
// megabyte limit are the same, wherever they appear (the same gallery picture in ten
// platforms' 2000x2000 JPEG slots is rendered once). Each source is decoded once, no larger
// than its largest use needs, and freed when its last picture is done. Workers take the
// pictures source by source, so at most one decoded source per worker is held, and put the
// encoded bytes into a spool file at once, so memory holds only the pictures being worked on.
//
// An item with an original is drawn from it (decoded at the smallest scale that still covers
// its largest use), and its pictures are known by the original; an item without one, or
// whose original cannot be read, is drawn from its data URL.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogue/types.hpp"
#include "export/archive.hpp"
#include "export/render_cache.hpp"
#include "images/render.hpp"
#include "model/project.hpp"
#include "support/result.hpp"

namespace korvessa::export_ {

// Pictures done and pictures in total; called from the worker threads, one call at a time,
// with a count that only grows.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// Which items are one source (decoded once, rendered once per target): for each item of
// `project`, the number of its source, numbered in order of first use. Items that carry the
// same data are one source: an original is known by its hash, or by its data URL when the item
// holds it so, and a reduced copy by its data URL. With `originals_readable`, an item naming
// an original by hash is drawn from it.
[[nodiscard]] std::vector<std::size_t> picture_sources(const model::Project& project,
                                                       bool originals_readable);

class PicturePool {
 public:
  struct Picture {
    SpooledBytes bytes;
    images::ImageReport report;  // as made for the first use; callers set name and role
  };

  // `project` and the slots passed to add() must outlive the pool. `spool_fd` is an open,
  // writable, seekable file that receives the encoded pictures.
  // `originals` reads the originals that items name by hash.
  PicturePool(const model::Project& project, std::string language, int spool_fd, unsigned threads,
              ProgressCallback progress, model::OriginalReader originals = {});
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // Registers a use of project image `image` in `slot`; returns the id of its distinct
  // picture. Only before start().
  std::size_t add(std::size_t image, const catalogue::ImageSlot& slot);

  // Takes pictures kept by earlier exports from `cache`, and keeps what it renders there.
  // Only before start().
  void use_cache(const RenderCache* cache) { m_cache = cache; }

  // Starts the workers.
  void start();

  // Waits for picture `id`; the error of its decoding or encoding when that failed.
  [[nodiscard]] Result<const Picture*> wait(std::size_t id);

  [[nodiscard]] std::size_t uses() const { return m_uses; }
  [[nodiscard]] std::size_t distinct() const { return m_jobs.size(); }
  // Of the distinct pictures, those taken from the cache; read after the last wait().
  [[nodiscard]] std::size_t reused() const { return m_reused; }

 private:
  struct Source {
    std::size_t image = 0;  // first project image with this data
    std::size_t pending = 0;
    bool decoding = false;
    std::shared_ptr<const Result<images::DecodedImage>> decoded;
    std::string uses;       // every slot it is drawn for (see RenderCache::use_text)
    std::string digest;     // of its data, once a worker needs it
    bool original = false;  // drawn from the item's original
  };
  struct Job {
    std::size_t source = 0;
    std::size_t image = 0;
    const catalogue::ImageSlot* slot = nullptr;
    bool done = false;
    std::optional<Picture> picture;
    std::optional<Error> error;
  };
  using Key = std::tuple<std::size_t, int, int, int, int, double>;

  void work();
  std::shared_ptr<const Result<images::DecodedImage>> decoded(std::size_t source);
  [[nodiscard]] Result<images::DecodedImage> decode(const Source& source,
                                                    const images::DrawScale& scale) const;
  void finish(std::size_t id, Result<images::RenderedImage> rendered);
  [[nodiscard]] std::string cache_key(const Job& job);
  [[nodiscard]] Result<images::RenderedImage> render(const Job& job,
                                                     images::RenderWorkspace& workspace);

  const model::Project& m_project;
  std::string m_language;
  int m_spool_fd;
  unsigned m_threads;
  ProgressCallback m_progress;
  model::OriginalReader m_originals;

  std::vector<Source> m_sources;
  std::vector<std::size_t> m_source_of_image;
  std::map<Key, std::size_t> m_by_key;
  std::vector<Job> m_jobs;
  std::vector<std::size_t> m_order;  // jobs in the order workers take them
  std::size_t m_uses = 0;
  const RenderCache* m_cache = nullptr;
  std::atomic<std::size_t> m_reused = 0;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_next = 0;
  std::size_t m_done = 0;
  std::uint64_t m_spool_end = 0;
  bool m_stop = false;
  std::mutex m_progress_mutex;
  std::size_t m_reported = 0;  // the highest count told, under m_progress_mutex
  std::vector<std::thread> m_workers;
};

}  // namespace korvessa::export_
