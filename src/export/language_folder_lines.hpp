#pragma once
// The fixed lines of the language-folder files, in the two archive languages (Turkish and
// English), apart from the writers in language_folders.cpp that put them together with the
// project's names, dates and paths. The AI review prompt is English in every archive.

#include <string_view>

namespace korvessa::export_::lines {

// One line (or part of a line) in Turkish and in English.
struct Line2 {
  std::string_view tr, en;
};

// clang-format off

// Labels that start a line, followed by a value.
inline constexpr Line2 k_project         = {"Proje: ",          "Project: "};
inline constexpr Line2 k_exported_at     = {"Dışa aktarım: ",   "Exported at: "};
inline constexpr Line2 k_language_folder = {"Dil klasörü: ",    "Language folder: "};
inline constexpr Line2 k_sales_language  = {"Satış dili: ",     "Sales language: "};
inline constexpr Line2 k_language        = {"Dil: ",            "Language: "};
inline constexpr Line2 k_target_language = {"Hedef dil: ",      "Target language: "};
inline constexpr Line2 k_target_platform = {"Hedef platform: ", "Target platform: "};

// Headings.
inline constexpr Line2 k_important           = {"Önemli:",                "Important:"};
inline constexpr Line2 k_checklist           = {"Kontrol listesi:",       "Checklist:"};
inline constexpr Line2 k_platforms           = {"Platformlar:",           "Platforms:"};
inline constexpr Line2 k_sales_draft_files   = {"Satış taslağı dosyaları:", "Sales draft files:"};
inline constexpr Line2 k_ai_review_files     = {"AI kontrol dosyaları:",  "AI review files:"};
inline constexpr Line2 k_recommended_workflow = {"Önerilen akış:",        "Recommended workflow:"};
inline constexpr Line2 k_files_in_folder     = {"Bu klasördeki dosyalar:", "Files in this folder:"};
inline constexpr Line2 k_workflow            = {"Akış:",                  "Workflow:"};
inline constexpr Line2 k_quality_checks      = {"Kalite kontrolleri:",    "Quality checks:"};
inline constexpr Line2 k_review_folders      = {"Kontrol klasörleri:",    "Review folders:"};
inline constexpr Line2 k_status_meaning      = {"Durum anlamı:",          "Status meaning:"};

// The questions of every review row.
inline constexpr Line2 k_review_questions[] = {
  {"Başlık doğal ve hedef dile uygun mu?",                  "Is the title natural and suitable for the target language?"},
  {"Açıklama ürün faydasını doğru anlatıyor mu?",           "Does the description explain the product benefit accurately?"},
  {"Anahtar kelimeler hedef dil ve platform için anlamlı mı?", "Are the keywords meaningful for the target language and platform?"},
  {"Marka adı ve özel terimler korunmuş mu?",                "Are brand names and protected terms preserved?"},
  {"Hedef dilde Türkçe/karışık dil kalıntısı var mı?",       "Are there any source-language or mixed-language leftovers?"},
  {"Komik, yanlış veya kültürel riskli ifade var mı?",       "Is there any awkward, incorrect or culturally risky wording?"},
};

// The last line of the read-me and of the draft summary.
inline constexpr Line2 k_closing_note = {
  "Bu dosyalar güvenli şablonlardan üretilen offline satış taslaklarıdır. Sertifikalı insan "
  "çevirisi değildir. Yayınlamadan önce kontrol edin.",
  "These files are offline sales drafts generated from safe templates. They are not "
  "certified human translations. Review before publishing."};

// The translation review guide of a language folder.
inline constexpr Line2 k_translation_guide_title = {
  "Korvessa Zidazir - Çoklu Dil Export Klasörü", "Korvessa Zidazir - Multi-Language Export Folder"};
inline constexpr Line2 k_translation_guide_body[] = {
  {"Bu klasör çoklu dil export yapısının parçasıdır.",
   "This folder is part of the multi-language export structure."},
  {"Her dil/platform klasöründeki satış dosyalarını yayınlamadan önce kontrol edin.",
   "Review the sales files in every language/platform folder before publishing."},
};

// The read-me of a language and platform folder.
inline constexpr Line2 k_platform_guide_title = {
  "Korvessa Zidazir - Platform Dil Export Rehberi", "Korvessa Zidazir - Platform Language Export Guide"};
inline constexpr Line2 k_platform_guide_body[] = {
  {"Bu klasör, bu dil ve platform için kontrol edilebilir satış taslağı dosyalarını içerir.",
   "This folder contains ready-to-review sales draft files for this language and platform."},
  {"Nihai pazar yeri alanları için satış taslağı dosyalarını kaynak olarak kullanın.",
   "Use the sales draft files as the source for final marketplace publishing fields."},
};
inline constexpr Line2 k_platform_guide_steps[] = {
  {"1. Bu klasördeki AI kontrol promptunu açın.",
   "1. Open the AI review prompt in this folder."},
  {"2. Promptu ChatGPT, DeepL Write, Google Translate kontrolü veya ana dili bilen bir kişiye gönderin.",
   "2. Send the full prompt to ChatGPT, DeepL Write, Google Translate review, or a native speaker."},
  {"3. Sonucu aynı klasördeki satış taslağı dosyalarıyla karşılaştırın.",
   "3. Compare the result with the sales draft files in this same folder."},
  {"4. Üründe olmayan özellik, format, bonus veya garanti ekleyen sonuçları kabul etmeyin.",
   "4. Do not accept invented product features, unsupported formats, bonuses or guarantees."},
  {"5. Sadece onaylanan nihai alanları hedef platforma kopyalayın.",
   "5. Copy only the approved final fields into the target platform."},
};

// The sales summary of a language folder.
inline constexpr Line2 k_sales_summary_title = {
  "Korvessa Zidazir - Çoklu Dil Satış İçeriği", "Korvessa Zidazir - Multi-Language Sales Content"};
inline constexpr Line2 k_sales_summary_body[] = {
  {"Bu klasör seçilen satış dili için platform satış taslağı dosyalarını içerir.",
   "This folder contains platform sales draft files for the selected sales language."},
  {"Yayınlamadan önce her başlık, açıklama ve anahtar kelimeyi kontrol edin.",
   "Review every title, description and keyword before publishing."},
};

// The draft summary of a language and platform folder.
inline constexpr Line2 k_draft_summary_title = {
  "Korvessa Zidazir - Çoklu Dil Satış Taslağı", "Korvessa Zidazir - Multi-Language Sales Draft"};

// The notes of the two manifests.
inline constexpr Line2 k_language_manifest_note = {
  "Dil/platform klasör yapısı kullanıcı diline göre yerelleştirildi.",
  "Language/platform folder structure is localized by app language."};
inline constexpr Line2 k_draft_manifest_note = {
  "Offline satış taslağı. Yayınlamadan önce insan kontrolü önerilir.",
  "Offline sales draft. Human review is recommended before publishing."};

// The review index of one language folder.
inline constexpr Line2 k_language_index_title = {
  "Korvessa Zidazir - Dil Kontrol İndeksi", "Korvessa Zidazir - Language Review Index"};

// The AI review checklist. Its opening step names the prompt file between the two parts.
inline constexpr Line2 k_checklist_title = {
  "Korvessa Zidazir - AI Çeviri Kontrol Checklist", "Korvessa Zidazir - AI Translation Review Checklist"};
inline constexpr Line2 k_checklist_standard = {
  "KPS standardı: Korvessa Platform Standards", "KPS standard: Korvessa Platform Standards"};
inline constexpr Line2 k_checklist_open_before = {"[ ] ",          "[ ] Open "};
inline constexpr Line2 k_checklist_open_after  = {" dosyasını aç", ""};
inline constexpr Line2 k_checklist_workflow[] = {
  {"[ ] Tam promptu seçilen kontrol sağlayıcısına gönder",
   "[ ] Send the full prompt to the chosen reviewer/provider"},
  {"[ ] Dönen başlık, açıklama ve anahtar kelimeleri kaynak anlamla karşılaştır",
   "[ ] Compare the returned title, description and keywords with the source meaning"},
  {"[ ] Sadece onaylanan nihai alanları hedef platforma kopyala",
   "[ ] Copy only the approved final fields to the target platform"},
};
inline constexpr Line2 k_checklist_quality[] = {
  {"[ ] Başlık hedef dilde doğal",                       "[ ] Title is natural in the target language"},
  {"[ ] Kısa açıklama akıcı ve doğru",                   "[ ] Short description is fluent and accurate"},
  {"[ ] Ürün faydası doğru",                             "[ ] Product benefit is accurate"},
  {"[ ] Türkçe/kaynak dil kalıntısı yok",                "[ ] No source-language leftovers remain"},
  {"[ ] Gerekliyse hedef alfabe doğru kullanılmış",      "[ ] Target alphabet/script is used correctly when applicable"},
  {"[ ] Marka adları ve özel terimler korunmuş",         "[ ] Brand names and special terms are preserved"},
  {"[ ] Anahtar kelimeler hedef platforma uygun",        "[ ] Keywords fit the target platform"},
  {"[ ] Kültürel olarak tuhaf, komik veya riskli ifade yok", "[ ] No culturally awkward, funny or risky expression remains"},
  {"[ ] Üründe olmayan özellik eklenmemiş",              "[ ] No invented product features were added"},
  {"[ ] İnsan/ana dil kontrolü tamamlandı veya bilinçli olarak atlandı",
   "[ ] Human/native review completed or intentionally skipped"},
};
inline constexpr Line2 k_checklist_note = {
  "Not: Bu dosya canlı çeviri yapmaz. OpenAI, DeepL, Google Translate veya ana dili bilen "
  "kişiyle güvenli kontrol akışı sağlar.",
  "Note: This file does not perform live translation. It provides a safe AI review prompt "
  "pack for OpenAI, DeepL, Google Translate or a native speaker workflow."};

// The root review index, as text.
inline constexpr Line2 k_review_index_title = {
  "Korvessa Zidazir - Çoklu Dil Kontrol İndeksi", "Korvessa Zidazir - Multi-Language Review Index"};
inline constexpr Line2 k_review_index_notes[] = {
  {"Bu indeks sertifikalı insan çevirisi yapmaz.",
   "This index does not perform certified human translation."},
  {"Yayın öncesi tamamlanması gereken dil/platform kontrollerini listeler.",
   "It lists every language/platform folder and the checks that must be completed before "
   "publishing."},
  {"Nihai doğrulama için Google Translate, DeepL, ChatGPT veya ana dili bilen bir kişiyle "
   "kontrol edin.",
   "Use Google Translate, DeepL, ChatGPT or a native speaker review for final validation."},
};
inline constexpr Line2 k_review_index_status[] = {
  {"- Offline taslak: Korvessa Zidazir şablonlarıyla üretildi.",
   "- Offline draft: generated by Korvessa Zidazir templates."},
  {"- Kontrol gerekli: yayın öncesi kontrol edilmelidir.",
   "- Needs review: must be checked before publishing."},
  {"- Nihai çeviri: sadece insan/sağlayıcı kontrolünden sonra kabul edilir.",
   "- Final translation: only after human/provider review."},
};

// The note of the review index's JSON file.
inline constexpr Line2 k_review_index_note = {
  "Bu bir kontrol indeksidir; sertifikalı çeviri değildir. Nihai yayın için insan veya "
  "sağlayıcı kontrolü gerekir.",
  "This is a review index, not certified translation. Final publishing requires human or "
  "provider review."};

// The root review index, as a web page.
inline constexpr Line2 k_html_title    = {"Çoklu Dil Kontrol İndeksi", "Multi-Language Review Index"};
inline constexpr Line2 k_html_project  = {"Proje",        "Project"};
inline constexpr Line2 k_html_exported = {"Dışa aktarım", "Exported at"};
inline constexpr Line2 k_html_note     = {"Not",          "Note"};
inline constexpr Line2 k_html_language = {"Dil",          "Language"};
inline constexpr Line2 k_html_folder   = {"Klasör",       "Folder"};
inline constexpr Line2 k_html_review   = {"Kontrol",      "Review"};
inline constexpr Line2 k_html_note_text = {
  "Bu dosya tam çeviri yapmaz. Her dil ve platform klasörünü kontrol için listeler. Nihai "
  "yayın öncesi insan veya gerçek çeviri sağlayıcı kontrolü gerekir.",
  "This file does not perform full translation. It lists every language and platform folder "
  "for review. Human or real provider review is required before final publishing."};
inline constexpr std::string_view k_html_style =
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
  "background:#111827;color:white;text-decoration:none}";

// The spelling report of a language folder. The missing-dictionary line names the package
// between its two parts.
inline constexpr Line2 k_spelling_title = {
  "Korvessa Zidazir - Yazım Kontrolü", "Korvessa Zidazir - Spelling Check"};
inline constexpr Line2 k_spelling_not_checked = {
  "Çince metinlerde yazım denetimi yapılmaz.", "Chinese texts are not spell-checked."};
inline constexpr Line2 k_spelling_no_dictionary_before = {
  "Yazım sözlüğü kurulu değil: ", "No spelling dictionary installed: install the package "};
inline constexpr Line2 k_spelling_no_dictionary_after = {" paketini kurun.", "."};
// On Windows, where the program carries its dictionaries, the line names the missing file.
inline constexpr Line2 k_spelling_no_dictionary_file_before = {"Yazım sözlüğü yok: ",
                                                               "No spelling dictionary: "};
inline constexpr Line2 k_spelling_no_dictionary_file_after = {
    " dosyası programın yanındaki dictionaries klasöründe olmalı.",
    " belongs in the dictionaries folder beside the program."};
inline constexpr Line2 k_spelling_words_to_check = {"Kontrol edilecek kelimeler: ", "Words to check: "};
inline constexpr Line2 k_spelling_no_suggestions = {" (öneri yok)", " (no suggestions)"};
inline constexpr Line2 k_spelling_note = {
  "Not: Ürün ve marka adları, anahtar kelimeler, platform adları, sayılar ve adresler kontrol "
  "edilmez. Çevrimdışı Hunspell sözlükleriyle denetlendi; yayınlamadan önce kontrol edin.",
  "Note: Product and brand names, keywords, platform names, numbers and addresses are not "
  "checked. Checked offline with Hunspell dictionaries; review before publishing."};

// The AI review prompt, in English for every archive, in the order the writer puts it
// together with the target, the project, the detected risks and the source fields.
inline constexpr std::string_view k_prompt_head[] = {
  "Korvessa Zidazir - AI Translation Review Prompt",
  "",
  "KPS standard: Korvessa Platform Standards",
  "Provider mode: manual-ai-review",
  "Live provider call: false",
  "",
};
inline constexpr std::string_view k_prompt_task[] = {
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
};
inline constexpr std::string_view k_prompt_risks_heading[] = {
  "",
  "Detected risks before review:",
};
inline constexpr std::string_view k_prompt_rules[] = {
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
};
inline constexpr std::string_view k_prompt_workflow_heading[] = {
  "",
  "Recommended workflow:",
};
inline constexpr std::string_view k_prompt_workflow[] = {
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

// clang-format on

}  // namespace korvessa::export_::lines
