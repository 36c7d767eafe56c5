#include "export/language_folders.hpp"

#include "drafting/drafts.hpp"
#include "drafting/quality.hpp"
#include "drafting/sales_languages.hpp"
#include "drafting/spelling.hpp"
#include "export/names.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::export_ {

namespace {

using support::Json;

constexpr std::string_view k_app = "Korvessa Zidazir";
constexpr std::size_t k_display_name_max = 90;

// Picks the Turkish or the English text by archive language.
struct Pick {
  bool tr;
  std::string_view operator()(std::string_view turkish, std::string_view english) const {
    return tr ? turkish : english;
  }
};

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// Everything one language and platform folder needs to know.
struct Context {
  const model::Project& project;
  const LanguageFolderNames& names;
  std::string_view archive_language;
  Pick pick;
  std::string_view exported_at;

  Context(const model::Project& p, std::string_view at)
      : project(p),
        names(language_folder_names(p.app_language)),
        archive_language(export_::archive_language(p.app_language)),
        pick{archive_language == "tr"},
        exported_at(at) {}

  // The project's name, else the product's, else a fixed title.
  [[nodiscard]] std::string project_title() const {
    if (!project.name.empty()) return project.name;
    if (!project.product.name.empty()) return project.product.name;
    return "Korvessa Zidazir Project";
  }
  [[nodiscard]] std::string project_label() const {
    return project.name.empty() ? "-" : project.name;
  }
};

std::string platform_name(const catalogue::PlatformProfile& p) {
  if (!p.name.en.empty()) return p.name.en;
  if (!p.id.empty()) return p.id;
  return language_platform_folder(p);
}

std::string row_platform_name(const catalogue::PlatformProfile& p) {
  if (!p.name.en.empty()) return p.name.en;
  if (!p.id.empty()) return p.id;
  return "Platform";
}

std::vector<std::string> review_questions(Pick pick) {
  return {
      std::string(pick("Başlık doğal ve hedef dile uygun mu?",
                       "Is the title natural and suitable for the target language?")),
      std::string(pick("Açıklama ürün faydasını doğru anlatıyor mu?",
                       "Does the description explain the product benefit accurately?")),
      std::string(pick("Anahtar kelimeler hedef dil ve platform için anlamlı mı?",
                       "Are the keywords meaningful for the target language and platform?")),
      std::string(pick("Marka adı ve özel terimler korunmuş mu?",
                       "Are brand names and protected terms preserved?")),
      std::string(pick("Hedef dilde Türkçe/karışık dil kalıntısı var mı?",
                       "Are there any source-language or mixed-language leftovers?")),
      std::string(pick("Komik, yanlış veya kültürel riskli ifade var mı?",
                       "Is there any awkward, incorrect or culturally risky wording?")),
  };
}

std::string_view closing_note(Pick pick) {
  return pick(
      "Bu dosyalar güvenli şablonlardan üretilen offline satış taslaklarıdır. Sertifikalı insan "
      "çevirisi değildir. Yayınlamadan önce kontrol edin.",
      "These files are offline sales drafts generated from safe templates. They are not "
      "certified human translations. Review before publishing.");
}

std::string translation_review_guide(const Context& c, PlatformSpan platforms,
                                     std::string_view language, std::string_view folder) {
  const Pick& pick = c.pick;
  std::string label = drafting::english_language_label(language);
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Çoklu Dil Export Klasörü",
                       "Korvessa Zidazir - Multi-Language Export Folder")),
      "",
      cat({pick("Proje: ", "Project: "), c.project_title()}),
      cat({pick("Satış dili: ", "Sales language: "), label, " (", folder, ")"}),
      cat({pick("Dışa aktarım: ", "Exported at: "), c.exported_at}),
      "",
      std::string(pick("Bu klasör çoklu dil export yapısının parçasıdır.",
                       "This folder is part of the multi-language export structure.")),
      std::string(
          pick("Her dil/platform klasöründeki satış dosyalarını yayınlamadan önce kontrol edin.",
               "Review the sales files in every language/platform folder before publishing.")),
      "",
      std::string(pick("Platformlar:", "Platforms:")),
  };
  for (const catalogue::PlatformProfile* p : platforms) {
    const std::string& name = pick.tr && !p->name.tr.empty() ? p->name.tr : p->name.en;
    lines.push_back("- " + name);
  }
  if (platforms.empty()) lines.emplace_back("- Platform");
  return support::join_lines(lines);
}

std::string language_manifest(const Context& c, const catalogue::PlatformProfile& p,
                              std::string_view language, std::string_view folder) {
  Json m = Json::object();
  m["app"] = k_app;
  m["step"] = "S82A";
  m["purpose"] = "localized-multi-language-export-folder-structure";
  m["appLanguage"] = c.archive_language;
  m["salesLanguage"] = language;
  m["salesLanguageFolder"] = folder;
  m["platformId"] = p.id;
  m["platformName"] = p.name.en;
  m["note"] = c.pick("Dil/platform klasör yapısı kullanıcı diline göre yerelleştirildi.",
                     "Language/platform folder structure is localized by app language.");
  return support::stringify(m);
}

std::string platform_export_guide(const Context& c, const catalogue::PlatformProfile& p,
                                  std::string_view folder) {
  const Pick& pick = c.pick;
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Platform Dil Export Rehberi",
                       "Korvessa Zidazir - Platform Language Export Guide")),
      "",
      cat({pick("Proje: ", "Project: "), c.project_title()}),
      cat({pick("Dil klasörü: ", "Language folder: "), folder}),
      cat({"Platform: ", platform_name(p)}),
      cat({pick("Dışa aktarım: ", "Exported at: "), c.exported_at}),
      "",
      std::string(pick("Bu klasör, bu dil ve platform için kontrol edilebilir satış taslağı "
                       "dosyalarını içerir.",
                       "This folder contains ready-to-review sales draft files for this language "
                       "and platform.")),
      std::string(
          pick("Nihai pazar yeri alanları için satış taslağı dosyalarını kaynak olarak kullanın.",
               "Use the sales draft files as the source for final marketplace publishing "
               "fields.")),
      "",
      std::string(pick("Satış taslağı dosyaları:", "Sales draft files:")),
  };
  for (std::string_view f : c.names.sales_draft_files()) lines.push_back(cat({"- ", f}));
  lines.emplace_back("");
  lines.emplace_back(pick("AI kontrol dosyaları:", "AI review files:"));
  lines.push_back(cat({"- ", c.names.ai_prompt}));
  lines.push_back(cat({"- ", c.names.ai_checklist}));
  lines.push_back(cat({"- ", c.names.ai_manifest}));
  lines.emplace_back("");
  lines.emplace_back(pick("Önerilen akış:", "Recommended workflow:"));
  lines.emplace_back(pick("1. Bu klasördeki AI kontrol promptunu açın.",
                          "1. Open the AI review prompt in this folder."));
  lines.emplace_back(
      pick("2. Promptu ChatGPT, DeepL Write, Google Translate kontrolü veya ana "
           "dili bilen bir kişiye gönderin.",
           "2. Send the full prompt to ChatGPT, DeepL Write, Google Translate "
           "review, or a native speaker."));
  lines.emplace_back(pick("3. Sonucu aynı klasördeki satış taslağı dosyalarıyla karşılaştırın.",
                          "3. Compare the result with the sales draft files in this same folder."));
  lines.emplace_back(
      pick("4. Üründe olmayan özellik, format, bonus veya garanti ekleyen sonuçları "
           "kabul etmeyin.",
           "4. Do not accept invented product features, unsupported formats, "
           "bonuses or guarantees."));
  lines.emplace_back(pick("5. Sadece onaylanan nihai alanları hedef platforma kopyalayın.",
                          "5. Copy only the approved final fields into the target platform."));
  lines.emplace_back("");
  lines.emplace_back(pick("Önemli:", "Important:"));
  lines.emplace_back(closing_note(pick));
  return support::join_lines(lines);
}

std::string multi_sales_summary(const Context& c, std::string_view folder) {
  const Pick& pick = c.pick;
  return support::join_lines({
      std::string(pick("Korvessa Zidazir - Çoklu Dil Satış İçeriği",
                       "Korvessa Zidazir - Multi-Language Sales Content")),
      "",
      cat({pick("Dil: ", "Language: "), folder}),
      cat({pick("Proje: ", "Project: "), c.project_label()}),
      "",
      std::string(
          pick("Bu klasör seçilen satış dili için platform satış taslağı dosyalarını içerir.",
               "This folder contains platform sales draft files for the selected sales "
               "language.")),
      std::string(pick("Yayınlamadan önce her başlık, açıklama ve anahtar kelimeyi kontrol edin.",
                       "Review every title, description and keyword before publishing.")),
  });
}

std::string sales_draft_summary(const Context& c, const catalogue::PlatformProfile& p,
                                std::string_view folder) {
  const Pick& pick = c.pick;
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Çoklu Dil Satış Taslağı",
                       "Korvessa Zidazir - Multi-Language Sales Draft")),
      "",
      cat({pick("Proje: ", "Project: "), c.project_label()}),
      cat({pick("Dil klasörü: ", "Language folder: "), folder}),
      cat({"Platform: ", platform_name(p)}),
      cat({pick("Dışa aktarım: ", "Exported at: "), c.exported_at}),
      "",
      std::string(pick("Bu klasördeki dosyalar:", "Files in this folder:")),
  };
  for (std::string_view f : c.names.sales_draft_files()) lines.push_back(cat({"- ", f}));
  lines.emplace_back("");
  lines.emplace_back(pick("Önemli:", "Important:"));
  lines.emplace_back(closing_note(pick));
  return support::join_lines(lines);
}

Json draft_file_names(const Context& c) {
  Json files = Json::array();
  for (std::string_view f : c.names.sales_draft_files()) files.push_back(f);
  return files;
}

std::string sales_draft_manifest(const Context& c, const catalogue::PlatformProfile& p,
                                 std::string_view language, std::string_view folder,
                                 SpellingReportFile spelling) {
  Json m = Json::object();
  m["app"] = k_app;
  m["feature"] = "S82A localized multi-language sales content files";
  m["appLanguage"] = c.archive_language;
  m["language"] = language;
  m["languageFolder"] = folder;
  m["platformId"] = p.id;
  m["platformName"] = platform_name(p);
  m["exportedAt"] = c.exported_at;
  m["files"] = draft_file_names(c);
  m["reviewRequired"] = true;
  m["note"] = c.pick("Offline satış taslağı. Yayınlamadan önce insan kontrolü önerilir.",
                     "Offline sales draft. Human review is recommended before publishing.");
  if (spelling == SpellingReportFile::yes) {
    m["spellingReport"] = std::string(folder) + "/" + std::string(k_spelling_report_file);
  }
  return support::stringify(m);
}

std::string folder_path(std::string_view folder, const catalogue::PlatformProfile& p) {
  return cat({folder, "/", language_platform_folder(p)});
}

std::string language_review_index(const Context& c, std::span<const ReviewRow> rows) {
  const Pick& pick = c.pick;
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Dil Kontrol İndeksi",
                       "Korvessa Zidazir - Language Review Index")),
  };
  for (const ReviewRow& row : rows) {
    lines.emplace_back("");
    lines.push_back(cat({pick("Dil klasörü: ", "Language folder: "), row.folder}));
    lines.push_back("Platform: " + row.platform_name);
    lines.push_back("Path: " + row.path);
    lines.emplace_back("");
    lines.emplace_back(pick("Kontrol listesi:", "Checklist:"));
    for (const std::string& q : row.checks) lines.push_back("- " + q);
  }
  return support::join_lines(lines);
}

std::string ai_review_checklist(const Context& c, std::string_view language,
                                std::string_view display_name) {
  const Pick& pick = c.pick;
  std::string label = drafting::english_language_label(language);
  std::string open_line = pick.tr ? cat({"[ ] ", c.names.ai_prompt, " dosyasını aç"})
                                  : cat({"[ ] Open ", c.names.ai_prompt});
  return support::join_lines({
      std::string(pick("Korvessa Zidazir - AI Çeviri Kontrol Checklist",
                       "Korvessa Zidazir - AI Translation Review Checklist")),
      "",
      std::string(pick("KPS standardı: Korvessa Platform Standards",
                       "KPS standard: Korvessa Platform Standards")),
      cat({pick("Hedef dil: ", "Target language: "), label}),
      cat({pick("Hedef platform: ", "Target platform: "), display_name}),
      "",
      std::string(pick("Akış:", "Workflow:")),
      open_line,
      std::string(pick("[ ] Tam promptu seçilen kontrol sağlayıcısına gönder",
                       "[ ] Send the full prompt to the chosen reviewer/provider")),
      std::string(
          pick("[ ] Dönen başlık, açıklama ve anahtar kelimeleri kaynak anlamla karşılaştır",
               "[ ] Compare the returned title, description and keywords with the source "
               "meaning")),
      std::string(pick("[ ] Sadece onaylanan nihai alanları hedef platforma kopyala",
                       "[ ] Copy only the approved final fields to the target platform")),
      "",
      std::string(pick("Kalite kontrolleri:", "Quality checks:")),
      std::string(
          pick("[ ] Başlık hedef dilde doğal", "[ ] Title is natural in the target language")),
      std::string(
          pick("[ ] Kısa açıklama akıcı ve doğru", "[ ] Short description is fluent and accurate")),
      std::string(pick("[ ] Ürün faydası doğru", "[ ] Product benefit is accurate")),
      std::string(
          pick("[ ] Türkçe/kaynak dil kalıntısı yok", "[ ] No source-language leftovers remain")),
      std::string(pick("[ ] Gerekliyse hedef alfabe doğru kullanılmış",
                       "[ ] Target alphabet/script is used correctly when applicable")),
      std::string(pick("[ ] Marka adları ve özel terimler korunmuş",
                       "[ ] Brand names and special terms are preserved")),
      std::string(pick("[ ] Anahtar kelimeler hedef platforma uygun",
                       "[ ] Keywords fit the target platform")),
      std::string(pick("[ ] Kültürel olarak tuhaf, komik veya riskli ifade yok",
                       "[ ] No culturally awkward, funny or risky expression remains")),
      std::string(pick("[ ] Üründe olmayan özellik eklenmemiş",
                       "[ ] No invented product features were added")),
      std::string(pick("[ ] İnsan/ana dil kontrolü tamamlandı veya bilinçli olarak atlandı",
                       "[ ] Human/native review completed or intentionally skipped")),
      "",
      std::string(pick("Not: Bu dosya canlı çeviri yapmaz. OpenAI, DeepL, Google Translate veya "
                       "ana dili bilen kişiyle güvenli kontrol akışı sağlar.",
                       "Note: This file does not perform live translation. It provides a safe AI "
                       "review prompt pack for OpenAI, DeepL, Google Translate or a native "
                       "speaker workflow.")),
  });
}

std::string ai_review_manifest(const Context& c, std::string_view language, std::string_view folder,
                               std::string_view display_name) {
  Json m = Json::object();
  m["source"] = k_app;
  m["standard"] = "KPS";
  m["package"] = "S82A localized AI translation review prompt pack";
  m["appLanguage"] = c.archive_language;
  m["language"] = language;
  m["languageFolder"] = folder;
  m["languageLabel"] = drafting::english_language_label(language);
  m["platform"] = display_name;
  m["providerMode"] = "manual-ai-review";
  m["liveProviderCall"] = false;
  m["exportedAt"] = c.exported_at;
  m["humanReviewRequired"] = true;
  return support::stringify(m);
}

bool is_display_name_junk(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return c < 0x20;
  }
}

}  // namespace

std::string html_escape(std::string_view text) { return support::html_escape(text, "&#039;"); }

std::string language_platform_display_name(const model::Project& project,
                                           const catalogue::PlatformProfile& p) {
  std::string name;
  const std::string* own = p.name.find(project.app_language);
  if (own && !own->empty())
    name = *own;
  else if (!p.name.tr.empty())
    name = p.name.tr;
  else if (!p.name.en.empty())
    name = p.name.en;
  else if (!p.id.empty())
    name = p.id;
  else
    name = "Platform";
  std::u32string kept;
  for (char32_t c : support::to_utf32(name))
    if (!is_display_name_junk(c)) kept.push_back(c);
  std::string out =
      support::cut_utf16(support::collapse_spaces(support::to_utf8(kept)), k_display_name_max);
  return out.empty() ? "Platform" : out;
}

std::vector<ReviewRow> review_rows(const model::Project& project, PlatformSpan platforms,
                                   std::string_view exported_at) {
  Context c(project, exported_at);
  std::vector<std::string> files;
  for (std::string_view f : c.names.sales_draft_files()) files.emplace_back(f);
  files.emplace_back(c.names.sales_draft_manifest);
  std::vector<std::string> questions = review_questions(c.pick);
  std::vector<ReviewRow> rows;
  for (const std::string& language : drafting::project_sales_languages(project)) {
    std::string folder = drafting::language_folder_code(language);
    for (const catalogue::PlatformProfile* p : platforms) {
      rows.push_back(ReviewRow{language, folder, p->id, row_platform_name(*p),
                               folder_path(folder, *p) + "/", files, questions,
                               std::string(exported_at)});
    }
  }
  return rows;
}

void write_language_folders(ExportArchive& archive, const model::Project& project,
                            PlatformSpan platforms, std::string_view selection,
                            std::span<const std::string> sales_languages,
                            std::string_view exported_at) {
  if (selection != "all") return;
  Context c(project, exported_at);
  std::vector<std::string> languages(sales_languages.begin(), sales_languages.end());
  if (languages.empty()) languages = drafting::sales_languages_of("all");
  for (const std::string& language : languages) {
    std::string folder = drafting::language_folder_code(language);
    archive.write_text(folder + "/" + std::string(c.names.folder_guide),
                       translation_review_guide(c, platforms, language, folder));
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p);
      // The read-me takes its place here; the sales content writes the same text again.
      archive.write_text(base + "/" + std::string(c.names.readme),
                         platform_export_guide(c, *p, folder));
      archive.write_text(cat({base, "/", k_system_folder, "/", k_language_manifest}),
                         language_manifest(c, *p, language, folder));
    }
  }
}

void write_sales_content(ExportArchive& archive, const model::Project& project,
                         PlatformSpan platforms, std::string_view exported_at,
                         SpellingReportFile spelling) {
  Context c(project, exported_at);
  const drafting::SpellingAccepted accepted = drafting::accepted_words(project);
  for (const std::string& language : drafting::project_sales_languages(project)) {
    drafting::ListingDraft draft = drafting::sales_draft_for_language(project, language);
    std::string folder = drafting::language_folder_code(language);
    archive.write_text(folder + "/" + std::string(c.names.multi_sales_summary),
                       multi_sales_summary(c, folder));
    if (spelling == SpellingReportFile::yes) {
      const auto fields = drafting::draft_spelling_fields(project, language);
      archive.write_text(
          folder + "/" + std::string(k_spelling_report_file),
          spelling_report_text(project, drafting::check_spelling(language, fields, accepted),
                               folder, exported_at));
    }
    const std::string* fields[] = {&draft.title,  &draft.summary,  &draft.keywords,
                                   &draft.target, &draft.included, &draft.license};
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p) + "/";
      archive.write_text(base + std::string(c.names.readme), platform_export_guide(c, *p, folder));
      auto files = c.names.sales_draft_files();
      for (std::size_t i = 0; i < files.size(); ++i)
        archive.write_text(base + std::string(files[i]), *fields[i]);
      archive.write_text(base + std::string(c.names.sales_draft_summary),
                         sales_draft_summary(c, *p, folder));
      archive.write_text(base + std::string(c.names.sales_draft_manifest),
                         sales_draft_manifest(c, *p, language, folder, spelling));
    }
  }
}

std::string spelling_report_text(const model::Project& project,
                                 const drafting::SpellingReport& report, std::string_view folder,
                                 std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  // The draft file each checked field is written to.
  const auto file_of = [&](std::string_view field) -> std::string_view {
    if (field == "title") return c.names.title;
    if (field == "summary") return c.names.description;
    if (field == "keywords") return c.names.keywords;
    if (field == "target") return c.names.target;
    if (field == "included") return c.names.included;
    if (field == "license") return c.names.license;
    return field;
  };
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Yazım Kontrolü", "Korvessa Zidazir - Spelling Check")),
      "",
      cat({pick("Proje: ", "Project: "), c.project_label()}),
      cat({pick("Dil klasörü: ", "Language folder: "), folder}),
      cat({pick("Dışa aktarım: ", "Exported at: "), exported_at}),
      "",
  };
  switch (report.state) {
    case drafting::SpellingState::not_checked:
      lines.emplace_back(pick("Çince metinlerde yazım denetimi yapılmaz.",
                              "Chinese texts are not spell-checked."));
      break;
    case drafting::SpellingState::no_dictionary:
      lines.push_back(cat({pick("Yazım sözlüğü kurulu değil: ",
                                "No spelling dictionary installed: install the package "),
                           report.package, pick(" paketini kurun.", ".")}));
      break;
    case drafting::SpellingState::checked:
      lines.push_back(cat({pick("Kontrol edilecek kelimeler: ", "Words to check: "),
                           std::to_string(report.words.size())}));
      for (const auto& w : report.words) {
        std::string line = cat({"- ", file_of(w.field), ": ", w.word});
        for (std::size_t i = 0; i < w.suggestions.size(); ++i) {
          line += (i == 0 ? " → " : ", ") + w.suggestions[i];
        }
        if (w.suggestions.empty()) line += pick(" (öneri yok)", " (no suggestions)");
        lines.push_back(std::move(line));
      }
      break;
  }
  lines.emplace_back("");
  lines.emplace_back(pick(
      "Not: Ürün ve marka adları, anahtar kelimeler, platform adları, sayılar ve adresler kontrol "
      "edilmez. Çevrimdışı Hunspell sözlükleriyle denetlendi; yayınlamadan önce kontrol edin.",
      "Note: Product and brand names, keywords, platform names, numbers and addresses are not "
      "checked. Checked offline with Hunspell dictionaries; review before publishing."));
  return support::join_lines(lines);
}

std::string review_index_text(const model::Project& project, std::span<const ReviewRow> rows,
                              std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  std::vector<std::string> lines = {
      std::string(pick("Korvessa Zidazir - Çoklu Dil Kontrol İndeksi",
                       "Korvessa Zidazir - Multi-Language Review Index")),
      "",
      cat({pick("Proje: ", "Project: "), c.project_title()}),
      cat({pick("Dışa aktarım: ", "Exported at: "), exported_at}),
      "",
      std::string(pick("Önemli:", "Important:")),
      std::string(pick("Bu indeks sertifikalı insan çevirisi yapmaz.",
                       "This index does not perform certified human translation.")),
      std::string(pick("Yayın öncesi tamamlanması gereken dil/platform kontrollerini listeler.",
                       "It lists every language/platform folder and the checks that must be "
                       "completed before publishing.")),
      std::string(pick("Nihai doğrulama için Google Translate, DeepL, ChatGPT veya ana dili bilen "
                       "bir kişiyle kontrol edin.",
                       "Use Google Translate, DeepL, ChatGPT or a native speaker review for final "
                       "validation.")),
      "",
      std::string(pick("Kontrol klasörleri:", "Review folders:")),
  };
  for (const ReviewRow& row : rows) {
    lines.emplace_back("");
    lines.push_back("[" + row.folder + "] " + row.platform_name);
    lines.push_back("Path: " + row.path);
    std::string files = "Files: ";
    for (std::size_t i = 0; i < row.files.size(); ++i) files += (i ? ", " : "") + row.files[i];
    lines.push_back(std::move(files));
    lines.emplace_back(pick("Kontrol listesi:", "Checklist:"));
    for (const std::string& q : row.checks) lines.push_back("- " + q);
  }
  lines.emplace_back("");
  lines.emplace_back(pick("Durum anlamı:", "Status meaning:"));
  lines.emplace_back(pick("- Offline taslak: Korvessa Zidazir şablonlarıyla üretildi.",
                          "- Offline draft: generated by Korvessa Zidazir templates."));
  lines.emplace_back(pick("- Kontrol gerekli: yayın öncesi kontrol edilmelidir.",
                          "- Needs review: must be checked before publishing."));
  lines.emplace_back(pick("- Nihai çeviri: sadece insan/sağlayıcı kontrolünden sonra kabul edilir.",
                          "- Final translation: only after human/provider review."));
  return support::join_lines(lines);
}

std::string review_index_html(const model::Project& project, std::span<const ReviewRow> rows,
                              std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  std::string_view title = pick("Çoklu Dil Kontrol İndeksi", "Multi-Language Review Index");
  std::string out = "<!doctype html><html lang=\"";
  out += c.archive_language;
  out +=
      "\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\" /><title>Korvessa Zidazir - ";
  out += title;
  out +=
      "</title><style>"
      "body{font-family:system-ui,-apple-system,Segoe UI,Arial,sans-serif;max-width:1120px;"
      "margin:36px auto;padding:0 18px;line-height:1.55;color:#111827;background:#f8fafc}"
      ".card{background:#fff;border:1px solid #e5e7eb;border-radius:16px;padding:24px;"
      "box-shadow:0 12px 32px rgba(15,23,42,.08)}"
      "table{width:100%;border-collapse:collapse;margin-top:18px}"
      "th,td{border-bottom:1px solid #e5e7eb;text-align:left;vertical-align:top;padding:10px}"
      "code{background:#f1f5f9;padding:2px 6px;border-radius:6px}"
      "ul{margin:8px 0 0 18px;padding:0}"
      ".note{background:#fff7ed;border:1px solid #fed7aa;border-radius:12px;padding:12px}"
      ".links a{display:inline-block;margin:6px 8px 6px 0;padding:9px 12px;border-radius:10px;"
      "background:#111827;color:white;text-decoration:none}"
      "</style></head><body><div class=\"card\"><h1>";
  out += title;
  out += "</h1><p><strong>";
  out += pick("Proje", "Project");
  out += "</strong>: " + html_escape(c.project_title()) + "</p><p><strong>";
  out += pick("Dışa aktarım", "Exported at");
  out += "</strong>: " + html_escape(exported_at) + "</p><div class=\"note\"><strong>";
  out += pick("Not", "Note");
  out += "</strong>: ";
  out += pick(
      "Bu dosya tam çeviri yapmaz. Her dil ve platform klasörünü kontrol için listeler. Nihai "
      "yayın öncesi insan veya gerçek çeviri sağlayıcı kontrolü gerekir.",
      "This file does not perform full translation. It lists every language and platform folder "
      "for review. Human or real provider review is required before final publishing.");
  out += "</div><div class=\"links\">";
  const std::pair<std::string_view, std::string_view> links[] = {
      {k_google_translate_url, "Google Translate"},
      {k_deepl_url, "DeepL"},
      {k_chatgpt_url, "ChatGPT"}};
  for (const auto& [url, label] : links) {
    out += cat(
        {"<a href=\"", url, "\" target=\"_blank\" rel=\"noopener noreferrer\">", label, "</a>"});
  }
  out += "</div><table><thead><tr><th>";
  out += pick("Dil", "Language");
  out += "</th><th>Platform</th><th>";
  out += pick("Klasör", "Folder");
  out += "</th><th>";
  out += pick("Kontrol", "Review");
  out += "</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReviewRow& row = rows[i];
    if (i) out += '\n';
    out += "<tr><td><strong>" + html_escape(row.folder) + "</strong></td><td>" +
           html_escape(row.platform_name) + "</td><td><code>" + html_escape(row.path) +
           "</code></td><td>";
    for (std::size_t f = 0; f < row.files.size(); ++f) {
      if (f) out += ' ';
      out += "<code>" + html_escape(row.files[f]) + "</code>";
    }
    out += "<ul>";
    for (const std::string& q : row.checks) out += "<li>" + html_escape(q) + "</li>";
    out += "</ul></td></tr>";
  }
  out += "</tbody></table></div></body></html>";
  return out;
}

void write_review_index(ExportArchive& archive, const model::Project& project,
                        PlatformSpan platforms, std::string_view exported_at) {
  Context c(project, exported_at);
  std::vector<ReviewRow> rows = review_rows(project, platforms, exported_at);
  archive.write_text(c.names.review_index, review_index_text(project, rows, exported_at));
  archive.write_text(c.names.review_index_html, review_index_html(project, rows, exported_at));

  Json index = Json::object();
  index["app"] = k_app;
  index["feature"] = "S82A localized multi-language translation review index";
  index["appLanguage"] = c.archive_language;
  index["projectId"] = project.id;
  index["projectName"] = project.name;
  index["exportedAt"] = exported_at;
  index["reviewRequired"] = true;
  Json list = Json::array();
  for (const ReviewRow& row : rows) {
    Json r = Json::object();
    r["language"] = row.language;
    r["folder"] = row.folder;
    r["platformId"] = row.platform_id;
    r["platformName"] = row.platform_name;
    r["path"] = row.path;
    r["files"] = row.files;
    r["checks"] = row.checks;
    r["exportedAt"] = row.exported_at;
    list.push_back(std::move(r));
  }
  index["rows"] = std::move(list);
  index["note"] = c.pick(
      "Bu bir kontrol indeksidir; sertifikalı çeviri değildir. Nihai yayın için insan veya "
      "sağlayıcı kontrolü gerekir.",
      "This is a review index, not certified translation. Final publishing requires human or "
      "provider review.");
  archive.write_text(cat({k_system_folder, "/", k_review_index_json}), support::stringify(index));

  // One index per language folder holding the block of every platform of that language,
  // rather than the same path rewritten per platform until only the last one is left.
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = start;
    while (end < rows.size() && rows[end].folder == rows[start].folder) ++end;
    archive.write_text(
        rows[start].folder + "/" + std::string(c.names.language_review_index),
        language_review_index(c, std::span<const ReviewRow>(rows).subspan(start, end - start)));
    start = end;
  }
}

namespace {

std::string ai_review_prompt(const model::Project& project,
                             const catalogue::PlatformProfile& platform, std::string_view language,
                             const drafting::ListingDraft& draft, std::string_view exported_at) {
  Context c(project, exported_at);
  const model::ProductInfo& product = project.product;
  drafting::PromptSourceFields source;
  source.product_name = drafting::clean_text(!product.name.empty()    ? product.name
                                             : !product.title.empty() ? product.title
                                                                      : project.name);
  source.title = drafting::clean_text(draft.title);
  source.summary = drafting::clean_text(draft.summary);
  source.target = drafting::clean_text(draft.target);
  source.included = drafting::clean_text(draft.included);
  source.keywords = drafting::clean_text(draft.keywords);
  source.license = drafting::clean_text(draft.license);

  std::vector<std::string> lines = {
      "Korvessa Zidazir - AI Translation Review Prompt",
      "",
      "KPS standard: Korvessa Platform Standards",
      "Provider mode: manual-ai-review",
      "Live provider call: false",
      "",
      "Target language: " + drafting::english_language_label(language),
      "Target platform: " + language_platform_display_name(project, platform),
      "Project: " + c.project_label(),
      cat({"Exported at: ", exported_at}),
      "",
      "Role:",
      "You are a professional marketplace listing translator, localization reviewer and sales "
      "listing editor.",
      "",
      "Task:",
      "Review and improve the sales listing below for the target language and platform.",
      "This source is the offline sales draft generated for this exact language/platform folder.",
      "Your job is to make the final fields natural in the target language.",
      "Do not invent product features. Preserve brand names, file formats, license limits and "
      "special terms.",
      "Make the title natural, clear and conversion-oriented.",
      "Make the short description accurate, fluent and platform-ready.",
      "Improve keywords for the target marketplace/platform while keeping the original product "
      "meaning.",
      "",
      "Target script / language rule:",
      drafting::target_language_rule(language),
      "",
      "Detected risks before review:",
  };
  for (std::string& line : drafting::prompt_risk_lines(language, source))
    lines.push_back(std::move(line));
  const std::vector<std::string> rest = {
      "",
      "Important safety rules:",
      "1. This is a translation and localization review, not a new product creation.",
      "2. Keep the original meaning and do not invent features, formats, bonuses or guarantees.",
      "3. Preserve brand names such as Korvessa unless a localized brand spelling is explicitly "
      "provided.",
      "4. Remove Turkish/source-language leftovers unless they are intentional brand or technical "
      "terms.",
      "5. Mark uncertain phrases instead of guessing.",
      "6. Mention if native speaker review is recommended.",
      "7. Output should be ready to copy into platform fields.",
      "",
      "Source fields:",
      "Product name: " + source.product_name,
      "Title: " + source.title,
      "Short description: " + source.summary,
      "Target audience: " + source.target,
      "Package content: " + source.included,
      "Keywords: " + source.keywords,
      "License note: " + source.license,
      "",
      "Recommended workflow:",
      cat({"1. Compare this prompt with ", c.names.title, ", ", c.names.description, " and ",
           c.names.keywords, " in the same folder."}),
      "2. Send the full prompt to ChatGPT, DeepL Write, Google Translate review, or another "
      "trusted reviewer.",
      "3. Review the proposed final title, description and keywords.",
      "4. Do not accept changes that invent product features.",
      "5. Copy only the final reviewed fields into the target platform.",
      "6. Keep this file as a review record inside the export package.",
      "",
      "Return format:",
      "1. Final title",
      "2. Final short description",
      "3. Final keywords",
      "4. Final target audience",
      "5. Final package content",
      "6. Localization notes",
      "7. Source-language leftovers fixed",
      "8. Warnings / needs human review",
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  return support::join_lines(lines);
}

}  // namespace

std::string ai_review_prompt(const model::Project& project,
                             const catalogue::PlatformProfile& platform, std::string_view language,
                             std::string_view exported_at) {
  return ai_review_prompt(project, platform, language,
                          drafting::sales_draft_for_language(project, language), exported_at);
}

void write_ai_prompt_pack(ExportArchive& archive, const model::Project& project,
                          PlatformSpan platforms, std::string_view exported_at) {
  Context c(project, exported_at);
  Json prompts = Json::array();
  for (const std::string& language : drafting::strict_project_sales_languages(project)) {
    std::string folder = drafting::language_folder_code(language);
    drafting::ListingDraft draft = drafting::sales_draft_for_language(project, language);
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p) + "/";
      std::string display = language_platform_display_name(project, *p);
      archive.write_text(base + std::string(c.names.ai_prompt),
                         ai_review_prompt(project, *p, language, draft, exported_at));
      archive.write_text(base + std::string(c.names.ai_checklist),
                         ai_review_checklist(c, language, display));
      archive.write_text(base + std::string(c.names.ai_manifest),
                         ai_review_manifest(c, language, folder, display));
      Json entry = Json::object();
      entry["language"] = language;
      entry["languageFolder"] = folder;
      entry["platform"] = display;
      entry["promptFile"] = base + std::string(c.names.ai_prompt);
      prompts.push_back(std::move(entry));
    }
  }
  Json index = Json::object();
  index["source"] = k_app;
  index["standard"] = "KPS";
  index["package"] = "S82A localized AI translation prompt quality polish";
  index["appLanguage"] = c.archive_language;
  index["providerMode"] = "manual-ai-review";
  index["liveProviderCall"] = false;
  index["exportedAt"] = exported_at;
  index["prompts"] = std::move(prompts);
  archive.write_text(cat({k_system_folder, "/", k_ai_prompt_index_json}),
                     support::stringify(index));
}

}  // namespace korvessa::export_
