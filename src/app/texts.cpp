#include "app/texts.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

namespace korvessa::app {

namespace {

// clang-format off
constexpr TextEntry k_texts[] = {
    {"title",             "Korvessa Zidazir", "Korvessa Zidazir"},
    {"slogan",            "Bir kez hazırla. Her yerde yayınla.", "Prepare once. Zidazir everywhere."},
    {"newProject",        "Yeni Proje", "New Project"},
    {"recent",            "Son Projeler", "Recent Projects"},
    {"noProject",         "Henüz proje yok.", "No projects yet."},
    {"showAll",           "Tümünü göster", "Show all"},
    {"sortName",          "Ada göre", "Sort by name"},
    {"sortDate",          "Tarihe göre", "Sort by date"},
    {"update",            "Aç / güncelle", "Open / update"},
    {"archive",           "Arşivle", "Archive"},
    {"delete",            "Sil", "Delete"},
    {"actions",           "İşlem", "Actions"},
    {"menu",              "Menü", "Menu"},
    {"backup",            "Yedek al", "Backup"},
    {"import",            "Proje içe aktar", "Import project"},
    {"platform",          "Platform", "Platform"},
    {"product",           "Ürün Bilgisi", "Product Info"},
    {"images",            "Görseller", "Images"},
    {"preview",           "Önizleme ve Dışa Aktar", "Preview & Export"},
    {"back",              "Geri", "Back"},
    {"next",              "İleri", "Next"},
    {"outputLang",        "Satış dili modu", "Sales language mode"},
    {"scope",             "Kapsam", "Scope"},
    {"single",            "Tek", "Single"},
    {"favorites",         "Favoriler", "Favorites"},
    {"selected",          "Seçtiklerim", "Selected"},
    {"all",               "Tümü", "All"},
    {"selectedPlatforms", "Hazırlanacak platformlar", "Platforms to prepare"},
    {"commonLimit",       "Ortak güvenli limit", "Common safe limit"},
    {"category",          "Sektör", "Industry"},
    {"subcategory",       "Kategori / içerik tipi", "Category / content type"},
    {"productName",       "Ürün adı", "Product name"},
    {"projectName",       "Proje adı", "Project name"},
    {"customTitle",       "Başlık", "Title"},
    {"summary",           "Kısa açıklama", "Short description"},
    {"target",            "Hedef kitle", "Target audience"},
    {"included",          "Paket içeriği", "Package content"},
    {"keywords",          "Anahtar kelimeler", "Keywords"},
    {"licenseNote",       "Lisans / kullanım notu", "License / usage note"},
    {"brand",             "Marka", "Brand"},
    {"brandName",         "Marka adı", "Brand name"},
    {"brandTone",         "Ton", "Tone"},
    {"website",           "Web", "Website"},
    {"optional",          "Opsiyonel", "Optional"},
    {"suggest",           "Öner", "Suggest"},
    {"lock",              "Kilitle", "Lock"},
    {"unlock",            "Aç", "Unlock"},
    {"uploadMedia",       "Görsel / video yükle", "Upload image / video"},
    {"videoNote",         "Video yükleyebilirsin; V1’de kapak, thumbnail ve metin paketi hazırlanır.", "Video can be added; V1 prepares cover, thumbnail and text packs."},
    {"remove",            "Kaldır", "Remove"},
    {"noImages",          "Görsel yok", "No image"},
    {"platformLink",      "Platform bağlantısı", "Platform link"},
    {"mainImageHint",     "Küçük görsellere tıklayınca ana görsel değişir.", "Click thumbnails to change the main image."},
    {"publishScore",      "Yayın Hazırlık Skoru", "Zidazir Score"},
    {"platformScore",     "Platform", "Platform"},
    {"productScore",      "Ürün bilgisi", "Product info"},
    {"imageScore",        "Görseller", "Images"},
    {"fileScore",         "Dosyalar", "Files"},
    {"goFix",             "Düzelt", "Fix"},
    {"packageReady",      "Platform Paketlerini Hazırla", "Prepare Platform Packs"},
    {"openOutput",        "Paket içinde sade rehber ve .kpublish proje dosyası bulunur.", "The pack includes a simple guide and .kpublish project file."},
    {"exportPreview",     "Çıktı önizleme", "Export preview"},
    {"exportHistory",     "Export geçmişi", "Export history"},
    {"versionHistory",    "Sürüm geçmişi", "Version history"},
    {"criticalRules",     "Kritik platform kontrolü", "Critical platform check"},
    {"ready",             "Hazır", "Ready"},
    {"improve",           "İyileştirilebilir", "Can improve"},
    {"weak",              "Eksik var", "Needs work"},
    {"openPreview",       "HTML önizlemeyi hazırla", "Prepare HTML preview"},
    {"required",          "zorunlu", "required"},
    {"recommended",       "önerilir", "recommended"},
    {"chooseFiles",       "Dosya seç", "Choose files"},
    {"chosenFiles",       "dosya seçildi", "files selected"},
    {"saving",            "Kaydediliyor...", "Saving..."},
    {"saved",             "Kaydedildi", "Saved"},
    {"saveError",         "Kayıt hatası", "Save error"},
    {"lastSaved",         "Son kayıt", "Last saved"},
    {"unsavedWarning",    "Kaydedilmemiş değişiklikler var.", "You have unsaved changes."},
    {"editProjectName",   "Proje adını düzenle", "Edit project name"},
    {"exportReady",       "Paket hazırlandı", "Package prepared"},
    {"downloadHint",      "Tarayıcı paketi indirilenler klasörüne kaydetti. Dosya adını aşağıda görebilirsin.", "Your browser saved the pack to Downloads. You can see the file name below."},
    {"reExport",          "Tekrar dışa aktar", "Export again"},
    {"platformsLabel",    "Platformlar", "Platforms"},
    {"createdAt",         "Tarih", "Date"},
    {"score",             "Skor", "Score"},
    {"itemsToFix",        "Düzeltilecekler", "Items to fix"},
    {"publishHubButton",  "Rodirez Iri", "Rodirez Iri"},
    {"feedbackButton",    "Geri Bildirim / Hata Bildir", "Feedback / Report a Bug"},
};
// clang-format on

// Texts of the screens beyond the catalogue: notices, confirmations, the history's restore,
// and the names that keyboard and screen-reader users hear for controls without a visible
// text of their own.
// clang-format off
constexpr TextEntry k_screen_texts[] = {
    // A pick that would take the project past its bound of images and videos.
    {"mediaLimit",        "Bir projede en çok {max} görsel ve video olabilir; bu projede {count} var. Seçilen dosyalar eklenmedi.", "A project holds at most {max} images and videos; this one has {count}. The chosen files were not added."},
    // The Images step shows its items a page at a time.
    {"showMoreImages",    "{count} tane daha göster ({left} gösterilmiyor)", "Show {count} more ({left} not shown)"},
    // The listing preview's thumbnails beyond those it shows.
    {"moreThumbnails",    "+{n} görsel daha", "+{n} more"},
    // The Spelling line lists the first words; the rest are counted.
    {"spellingMoreWords", "ve {n} kelime daha", "and {n} more words"},
    // The product step's Spelling line and the export step's spelling switch.
    {"spelling",          "Yazım", "Spelling"},
    {"spellingWords",     "{n} kelime kontrol edilmeli", "{n} words to check"},
    {"spellingWord",      "1 kelime kontrol edilmeli", "1 word to check"},
    {"spellingClean",     "Kontrol edilecek kelime yok", "No words to check"},
    {"spellingChecking",  "Kontrol ediliyor...", "Checking..."},
    {"spellingNotChecked", "Çince metinlerde yazım denetimi yapılmaz", "Chinese texts are not spell-checked"},
    {"spellingNoDictionary", "Yazım sözlüğü kurulu değil: {package} paketini kurun", "No spelling dictionary installed: install the package {package}"},
    {"spellingNoSuggestion", "öneri yok", "no suggestions"},
    // A start that fails before the window opens: the first line of its message box, above
    // the reason.
    {"startFailed", "Korvessa Zidazir açılamadı.", "Korvessa Zidazir could not start."},
    // The Windows program's own dictionaries: a missing one names its file and folder.
    {"spellingNoDictionaryFile", "Yazım sözlüğü yok: {file} dosyası programın yanındaki dictionaries klasöründe olmalı", "No spelling dictionary: {file} belongs in the dictionaries folder beside the program"},
    {"spellingUse",       "Kullan", "Use"},
    {"spellingAdd",       "Sözlüğe ekle", "Add to dictionary"},
    {"spellingReport",    "Dil klasörlerine yazım raporu ekle (spelling.txt)", "Add a spelling report to the language folders (spelling.txt)"},
    // The export step's switch that puts the picked pictures into the archive's project file.
    {"exportOriginals",   "Proje dosyasına görsellerin asıllarını ekle (arşiv büyür)", "Put the original pictures into the project file (a larger archive)"},
    {"undo",                 "Geri al", "Undo"},
    {"dismiss",              "Kapat", "Dismiss"},
    {"showInFolder",         "Klasörde göster", "Show in folder"},
    {"savedToDownloads",     "{file} İndirilenler klasörüne kaydedildi.", "{file} was saved to the Downloads folder."},
    {"salesTextsReplaced",   "Satış dili değişti; yazdığınız metinler yeni dilin taslağıyla değiştirildi.",
                             "The sales language changed; the texts you typed were replaced by drafts in the new language."},
    {"industryTextsChanged", "Sektör değişti; ürün metinleri güncellendi.", "The industry changed; the product texts were updated."},
    {"subcategoryTextsChanged", "Alt kategori değişti; ürün metinleri güncellendi.", "The subcategory changed; the product texts were updated."},
    {"versionRestored",      "Seçilen sürüm geri yüklendi.", "The chosen version was restored."},
    {"undone",               "Geri alındı.", "Undone."},
    {"restoreVersion",       "Geri yükle", "Restore"},
    {"showVersion",          "Metinleri göster", "Show texts"},
    {"hideVersion",          "Metinleri gizle", "Hide texts"},
    {"noVersions",           "Henüz kayıtlı sürüm yok.", "No saved versions yet."},
    {"deleteQuestion",       "\"{name}\" silinsin mi? Bu oturum boyunca \"Son silinenler\" bölümünden geri alınabilir.",
                             "Delete \"{name}\"? Until the program closes it can be brought back from \"Recently deleted\"."},
    {"cancel",               "Vazgeç", "Cancel"},
    {"recentlyDeleted",      "Son silinenler", "Recently deleted"},
    {"restoreDeleted",       "Geri getir", "Restore"},
    {"projectDeleted",       "\"{name}\" silindi.", "\"{name}\" was deleted."},
    {"projectRestored",      "\"{name}\" geri getirildi.", "\"{name}\" was restored."},
    {"alreadyArchived",      "Bu proje zaten arşivde.", "This project is already archived."},
    {"dropBox",              "Görsel ve video ekleme alanı: dosyaları buraya bırakın veya dosya seçin.",
                             "Area for adding images and videos: drop files here or choose files."},
    {"thumbnailOf",          "Önizlemede göster: {name}", "Show in preview: {name}"},
    {"pictureMissing",       "Bu görsel okunamadı; yeniden ekleyin.", "This picture could not be read; add it again."},
    {"damageEndsEarly",      "dosya erken bitiyor", "the file ends early"},
    {"damageChecksum",       "bir sağlama toplamı tutmuyor", "a checksum does not match"},
    {"damageData",           "verisi bozuk", "its data is damaged"},
    {"favoriteOf",           "Favori: {name}", "Favourite: {name}"},
    {"steps",                "Adımlar", "Steps"},
    {"qualityGood",          "İyi", "Good"},
    {"qualityReview",        "Gözden geçir", "Review"},
    {"qualityWarning",       "Uyarı", "Warning"},
    {"labelDemoCreated",     "Demo proje oluşturuldu", "Demo project created"},
    {"labelManualSave",      "Elle kayıt", "Manual save"},
    {"labelAutosave",        "Otomatik kayıt", "Autosave"},
    {"labelOpenSync",        "Açılışta dil eşitleme", "Language sync on opening"},
    {"labelGlobalSync",      "Dil eşitleme", "Language sync"},
    {"labelBeforeSales",     "Satış dili değişmeden önce", "Before the sales language change"},
    {"labelBeforeIndustry",  "Sektör değişmeden önce", "Before the industry change"},
    {"labelBeforeSubcategory", "Alt kategori değişmeden önce", "Before the subcategory change"},
    {"labelBeforeRestore",   "Geri yüklemeden önce", "Before a restore"},
    {"labelBeforeUndo",      "Geri almadan önce", "Before an undo"},
    // The frame's save button.
    {"saveButton",          "Kaydet", "Save"},
    // The home screen's link back to the hub.
    {"homeHubLink",         "← Rodirez Iri'a Dön", "← Rodirez Iri"},
    // The backup restore offer and the long work lines (n, done, total filled in).
    {"restoreQuestion",     "Yedek dosyasındaki {n} proje listeye eklensin mi? Kayıtlı projeler olduğu gibi kalır.", "Add the {n} project(s) of the backup file to the list? Stored projects stay as they are."},
    {"restoreConfirm",      "Projeleri ekle", "Add projects"},
    {"workExport",          "Paket hazırlanıyor: resimler {done}/{total}", "Preparing the pack: pictures {done}/{total}"},
    {"workStarting",        "Paket hazırlanıyor", "Preparing the pack"},
    {"workWriting",         "Paket yazılıyor", "Writing the pack"},
    {"workIntake",          "Resimler ekleniyor: {done}/{total}", "Adding pictures: {done}/{total}"},
    {"workDryRun",          "Sağlayıcı deneniyor", "Testing the provider"},
    {"workSpelling",        "Yazım denetimi için sözlük yükleniyor", "Loading the dictionary for the spelling check"},
    // The export step's saved file.
    {"copyFileName",        "Dosya adını kopyala", "Copy file name"},
    {"savedLocation",       "Kaydedilen yer", "Saved location"},
    {"downloadsFolder",     "İndirilenler klasörü", "Downloads folder"},
    {"fileName",            "Dosya adı", "File name"},
    // The product step's provider card, dry test and quality card.
    {"providerCard",        "Satış dili ve sağlayıcı", "Sales language & provider"},
    {"onlineProvider",      "Online sağlayıcı", "Online provider"},
    {"offlineDraft",        "Offline taslak", "Offline draft"},
    {"noApiKey",            "API yok", "No API key"},
    {"details",             "Detay", "Details"},
    {"active",              "Aktif", "Active"},
    {"notConfigured",       "Hazır değil", "Not configured"},
    {"fullTranslation",     "Tam çeviri için yapılandırılmış online sağlayıcı gerekir.", "Full translation requires a configured online provider."},
    {"salesMode",           "Satış dili modu", "Sales language mode"},
    {"exportFolders",       "Export klasörleri", "Export folders"},
    {"provider",            "Sağlayıcı", "Provider"},
    {"notConfiguredTag",    " (hazır değil)", " (not configured)"},
    {"offlineNote",         "Offline mod düzenlenebilir satış taslakları ve AI kontrol promptları üretir. Nihai çeviri için taslağı dış sağlayıcıya kopyala/yapıştır yapın veya online sağlayıcı yapılandırın.", "Offline mode creates editable sales drafts and AI review prompts. For final translation, copy/paste the draft into your external reviewer or configure an online provider."},
    {"chargesNote",         "Sağlayıcı kullanım ücretleri seçilen servis hesabınıza yansıyabilir.", "Provider usage may create charges on the selected service account."},
    {"roadmapNote",         "Bu sağlayıcı şimdilik yalnızca plan olarak görünür. Programda kurulana kadar hiçbir istek göndermez.", "This provider is shown as a plan only. It will not send any request until it is set up in the program."},
    {"dryTest",             "Sağlayıcıyı dene", "Test the provider"},
    {"running",             "Çalışıyor...", "Running..."},
    {"result",              "Sonuç", "Result"},
    {"providerUsed",        "sağlayıcı kullanıldı", "provider used"},
    {"noLiveProvider",      "canlı sağlayıcı yok", "no live provider"},
    {"qualityCard",         "Çeviri kalite kontrolü", "Translation quality check"},
    {"humanReview",         "Offline taslak için insan kontrolü gerekir.", "Offline draft needs human review."},
    {"draftCheck",          "Taslak kontrol", "Draft check"},
    {"checks",              "Kontroller", "Checks"},
    {"noCertify",           "Bu kontrol tam çeviri yapmaz ve sertifika vermez.", "This check does not perform or certify full translation."},
    {"translate",           "Çevir", "Translate"},
    {"translateTooltip",    "Çeviri için online sağlayıcı gerekir. Şimdilik dışarıdan çevirip sonucu yapıştırın.", "Translation requires an online provider. For now, translate externally and paste the result."},
    // Messages of the links, the leave warning, the preview, backups and the store at start.
    {"linkInvalid", "Platform bağlantısı geçersiz.", "Platform link is invalid."},
    {"linkNotOpened", "Bağlantı otomatik açılamadı. Pano izni varsa bağlantı kopyalandı: ", "Could not open the link automatically. The link was copied if clipboard access is available: "},
    {"fileNameIs", "Dosya adı: ", "File name: "},
    {"workRunning", "Bir iş hâlâ sürüyor (paket, resim ekleme veya sağlayıcı denemesi); şimdi çıkarsan sonucu kaybolur.", "Work is still running (a pack, pictures being added or a provider test); leaving now loses its result."},
    {"previewSaved", "Önizleme HTML dosyası hazırlandı. Masaüstü uygulamada yeni sekme yerine HTML dosyası indirilebilir; İndirilenler klasöründen açın.", "Preview HTML file was prepared. In the desktop app, the preview may be saved as an HTML file instead of opening a browser tab. Open it from Downloads."},
    {"restoreDone", "{n} proje yedekten geri yüklendi.", "{n} project(s) restored from the backup."},
    {"restoreEmpty", "Yedek dosyasında geri yüklenecek proje yok.", "The backup file holds no project to restore."},
    {"storeRecovered", "Yerel depo hasarlıydı ve açılamadı. Hasarlı dosya şuraya taşındı: {path}. Okunabilen her şey kurtarıldı: {n} proje kurtarıldı, {m} proje okunamadı.", "The local store was damaged and could not be opened. The damaged file was moved to {path}. Everything that could be read was recovered: {n} project(s) recovered, {m} could not be read."},
    {"storeRecoveredKept", "Okunamayanlardan bulunanlar şurada saklandı: {path}", "What was found of those that could not be read is kept in {path}"},
    {"storeUnreadable", "{n} proje okunamadı. Bulunanlar şurada saklandı: {path}", "{n} project(s) could not be read. What was found is kept in {path}"},
    {"picturesUnreadable", "{n} görsel okunamadı; projelerinde eksik olarak işaretlendi, yeniden ekleyin. Bulunanlar şurada saklandı: {path}", "{n} picture(s) could not be read; they are marked missing in their projects, add them again. What was found is kept in {path}"},
    {"storeStrays", "Liste dışında kalmış {n} proje bulundu ve listeye geri alındı.", "{n} project(s) found outside the list were taken back into it."},
    // Messages of the export.
    {"packagePrepared", "Paket hazırlandı: ", "Package prepared: "},
    {"allFoundation", " (tüm diller temeli)", " (all languages foundation)"},
    {"fileNameCopied", "Dosya adı kopyalandı.", "File name copied."},
    {"exportRunning", "Bu projenin paketi zaten hazırlanıyor; bitince hazır olacak.", "This project's pack is already being prepared; it will be ready when that finishes."},
    // Messages of the sales languages and the translation providers.
    {"allLanguages", "Tüm satış dilleri seçildi. Düzenleyici arayüz dilinde kalır.", "All sales languages selected. The editor stays in the interface language."},
    {"offlineProvider", "Çevrimdışı/elle çeviri kontrol sağlayıcısı seçildi.", "Offline/manual translation review provider selected."},
    {"providerMissing", " henüz hazır değil. Canlı istek gönderilmeyecek.", " is not configured yet. No live request will be sent."},
    {"dryRunDone", ": sağlayıcı denemesi tamamlandı. Canlı istek gönderilmedi.", ": provider test completed. No live request was sent."},
    {"dryRunFailed", "Çeviri sağlayıcısının denemesi başarısız oldu.", "The translation provider test failed."},
    // Words the interface shows in place of codes: the archived marker of a project's name,
    // the sales languages, and the severities written beside their colours.
    {"archivedMarker", "[Arşiv] ", "[Archived] "},
    {"languageTr", "Türkçe", "Turkish"},
    {"languageEn", "İngilizce", "English"},
    {"languageEs", "İspanyolca", "Spanish"},
    {"languageAr", "Arapça", "Arabic"},
    {"languageZh", "Çince", "Chinese"},
    {"languageHi", "Hintçe", "Hindi"},
    {"languageAll", "Tüm diller", "All languages"},
    {"severityError", "Hata", "Error"},
    {"severityWarning", "Uyarı", "Warning"},
    {"severityInfo", "Bilgi", "Info"},
    // The provider card's note on the sales selection, the language by its name.
    {"salesNoteOne", "Satış taslağı dili: {language}. Bu seçim düzenlenebilir pazar yeri taslak alanları hazırlar. Online sağlayıcı yapılandırılıp sonuç kontrol edilmeden sertifikalı tam çeviri sayılmaz.", "Sales draft language: {language}. This prepares editable marketplace draft fields. It is not certified full translation unless an online provider is configured and the result is reviewed."},
    {"salesNoteAll", "Tüm satış taslağı dilleri seçili. Offline mod altı dilin her biri için taslak ve kontrol dosyaları üretir (klasörler TR / EN / ES / AR / CN / IN). Tam online çeviri için yapılandırılmış sağlayıcı gerekir.", "All sales draft languages are selected. Offline mode creates draft and review files for each of the six languages (folders TR / EN / ES / AR / CN / IN). Full online translation requires a configured provider."},
    // The name of the strip that shows long work.
    {"longWorkTitle", "Süren işler", "Work in progress"},
    // What a suggestion or another group replaced, with the way back.
    {"suggestionReplaced", "Öneri yazdığın metnin yerine geçti.", "The suggestion replaced the text you had."},
    {"groupChoicesReplaced", "Grup değişti; seçtiğin platformlar ve sektör bu grubunkilerle değişti.", "The group changed; your ticked platforms and industry were replaced by this group's."},
    {"labelBeforeSuggestion", "Öneriden önce", "Before suggestion"},
    {"labelBeforeGroup", "Grup değişmeden önce", "Before group change"},
    // A pack the browser downloads, and one that waits for a page to download it.
    {"browserDownloading", "{file} tarayıcın tarafından indiriliyor.", "Your browser is downloading {file}."},
    {"browserDownloadHint", "Tarayıcın paketi indiriyor; tarayıcının indirilenlerinde bulursun. Dosya adını aşağıda görebilirsin.", "Your browser is downloading the pack; you will find it in your browser's downloads. You can see the file name below."},
    {"browserDownloads", "Tarayıcının indirilenleri", "Your browser's downloads"},
    {"packWaiting", "Paketin {file} hazır —", "Your pack {file} is ready —"},
    {"packDownload", "İndir", "Download"},
    // The HTML listing preview.
    {"addToCart", "Sepete ekle", "Add to cart"},
    {"buyNow", "Şimdi al", "Buy it now"},
    {"itemDetails", "Ürün detayları", "Item details"},
    // The save line while edits or pressed buttons wait for the program's answer, and the
    // notice of a field another tab or window changed while it was being typed in.
    {"notSavedNoAnswer", "Kaydedilmedi: program yanıt vermiyor. Yazdıklarınız saklanıyor ve program yanıt verdiğinde gönderilecek.", "Not saved: the program is not answering. Your typing is kept and will be sent when it answers."},
    {"notSavedNewRun", "Kaydedilmedi: program yeniden başlatıldı ve yeni bir adresi var. Programın yazdığı adresi (#token= ile biten) bu sekmede açın; yazdıklarınız saklanıyor ve o zaman gönderilecek.", "Not saved: the program was started again and has a new address. Open the address it printed (ending in #token=) in this tab; your typing is kept and will be sent then."},
    {"notSavedClickWaiting", "Kaydedilmedi: program yanıt vermiyor. Bastığınız düğme bekliyor ve program yanıt verdiğinde uygulanacak.", "Not saved: the program is not answering. What you pressed is waiting and will be done when it answers."},
    {"notSavedClickLost", "Kaydedilmedi: program yanıt vermedi ve bastığınız düğme uygulanmadı. Program yanıt verince yeniden basın.", "Not saved: the program did not answer, and what you pressed was not done. Press it again once the program answers."},
    {"changedElsewhere", "“{field}” başka bir sekmede veya pencerede değiştirildi: “{text}”", "“{field}” was changed in another tab or window: “{text}”"},
    {"useOtherText", "Diğer metni kullan", "Use the other text"},
    {"keepMyText", "Benimkini koru", "Keep mine"},
    // The scope across groups, and the number of a group's platforms ticked in it.
    {"across", "Gruplar arası", "Across groups"},
    {"tickedCount", "{count} seçili", "{count} ticked"},
    {"groupIndustryReplaced", "Grup değişti; sektör bu grubunkiyle değişti. Seçtiğin platformlar kaldı.", "The group changed; your industry was replaced by this group's. Your ticked platforms stay."},
    // One line of the issues to fix for a role missing on several platforms: the first
    // platforms by name, then how many more.
    {"issueRoleMissingOn", "{role} eksik: {platforms}", "{role} missing: {platforms}"},
    {"issueMorePlatforms", " ve {count} platform daha", " and {count} more"},
    // An imported project whose name the list already holds.
    {"importedAgain", "“{name}” adlı ikinci bir proje olarak eklendi.", "Added as a second project named “{name}”."},
    // The product step's Offer card and its variant table.
    {"offerTitle", "Teklif: fiyat, stok ve varyantlar", "Offer: price, stock and variants"},
    {"offerPrice", "Fiyat", "Price"},
    {"offerCompareAtPrice", "İndirimden önceki fiyat", "Price before discount"},
    {"offerCurrency", "Para birimi", "Currency"},
    {"offerSku", "SKU (stok kodu)", "SKU (stock code)"},
    {"offerGtin", "GTIN / barkod", "GTIN / barcode"},
    {"offerMpn", "Üretici parça numarası (MPN)", "Manufacturer part number (MPN)"},
    {"offerQuantity", "Stok adedi", "Stock count"},
    {"offerCondition", "Durum", "Condition"},
    {"offerWeight", "Ağırlık", "Weight"},
    {"offerWeightUnit", "Ağırlık birimi", "Weight unit"},
    {"offerProductUrl", "Ürün adresi", "Product address"},
    {"offerImageBaseUrl", "Görsellerin adresi", "Picture address"},
    {"conditionNew", "Yeni", "New"},
    {"conditionUsed", "Kullanılmış", "Used"},
    {"conditionRefurbished", "Yenilenmiş", "Refurbished"},
    {"gtinValid", "Kontrol basamağı doğru.", "The check digit is right."},
    {"gtinWrongDigit", "Kontrol basamağı yanlış.", "The check digit is wrong."},
    {"gtinForm", "GTIN 8, 12, 13 veya 14 rakamdır.", "A GTIN has 8, 12, 13 or 14 digits."},
    {"decimalHint", "Örnek: {example}", "Example: {example}"},
    {"variantsTitle", "Varyantlar", "Variants"},
    {"variantOption", "Seçenek {n}", "Option {n}"},
    {"variantAddOption", "Seçenek ekle", "Add option"},
    {"variantAddRow", "Varyant ekle", "Add variant"},
    {"variantRemoveRow", "Kaldır", "Remove"},
    {"variantMoveUp", "Yukarı", "Move up"},
    {"variantMoveDown", "Aşağı", "Move down"},
    {"variantRow", "Varyant {n}", "Variant {n}"},
    {"variantActions", "İşlemler", "Actions"},
    // The page the browser host answers for its address without the token.
    {"addressIncompleteTitle", "Adres eksik", "The address is incomplete"},
    {"addressIncomplete", "Bu adreste programın anahtarı yok, bu yüzden program burada açılmıyor. korvessa serve komutunun uçbirimde yazdığı adresin tamamını (#token= ile biten) açın. O pencere kapandıysa korvessa serve komutunu yeniden çalıştırın ve yazdığı yeni adresi açın.", "This address lacks the program's key, so the program does not open here. Open the whole address that korvessa serve printed in its terminal (it ends in #token=). If that window is gone, run korvessa serve again and open the new address it prints."},
    // The home list's search, count and archived projects.
    {"searchProjects", "Projelerde ara", "Search projects"},
    {"searchHint", "Ad, ürün adı veya marka", "Name, product name or brand"},
    {"projectCount", "{n} proje", "{n} project(s)"},
    {"projectMatches", "{n} projeden {m} tanesi bulundu", "{m} of {n} project(s) found"},
    {"noMatch", "Aramayla eşleşen proje yok.", "No project matches the search."},
    {"showArchived", "Arşivlenenleri göster ({n})", "Show archived ({n})"},
    {"hideArchived", "Arşivlenenleri gizle", "Hide archived"},
    // A save that found the disk full and could write only the reduced list.
    {"storeReduced", "Disk dolu: yalnızca en yeni 40 proje, en büyük görselleri olmadan kaydedilebildi. Diğerleri bu oturumda açık duruyor; programı kapatmadan önce yer açın, sonraki kayıt hepsini yeniden yazar.", "The disk is full: only the 40 newest projects could be saved, without their largest pictures. The others are still here in this session; free some space before closing the program, and the next save writes them all again."},
};
// clang-format on

// The entry of each key, the first table's where both hold it; made once.
const TextEntry* find_entry(std::string_view key) {
  static const std::unordered_map<std::string_view, const TextEntry*> index = [] {
    std::unordered_map<std::string_view, const TextEntry*> entries;
    for (std::span<const TextEntry> table :
         {std::span<const TextEntry>(k_texts), std::span<const TextEntry>(k_screen_texts)}) {
      for (const TextEntry& e : table) entries.emplace(e.key, &e);
    }
    return entries;
  }();
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

std::span<const TextEntry> text_catalogue() { return k_texts; }

std::span<const TextEntry> screen_texts() { return k_screen_texts; }

std::string_view text(std::string_view lang, std::string_view key) {
  const TextEntry* entry = find_entry(key);
  if (!entry) return key;
  const std::string_view wanted = lang == "tr" ? entry->tr : lang == "en" ? entry->en : "";
  if (!wanted.empty()) return wanted;
  if (!entry->en.empty()) return entry->en;
  if (!entry->tr.empty()) return entry->tr;
  return key;
}

std::string_view sales_language_label(std::string_view id) {
  for (const auto& entry : k_sales_language_menu) {
    if (entry.id == id) return entry.label;
  }
  return id;
}

std::string_view sales_language_name(std::string_view lang, std::string_view id) {
  // clang-format off
  static constexpr std::pair<std::string_view, std::string_view> k_names[] = {
      {"tr", "languageTr"}, {"en", "languageEn"}, {"es", "languageEs"}, {"ar", "languageAr"},
      {"zh", "languageZh"}, {"hi", "languageHi"}, {"all", "languageAll"},
  };
  // clang-format on
  for (const auto& [menu_id, key] : k_names) {
    if (menu_id == id) return text(lang, key);
  }
  return sales_language_label(id);
}

std::string score_label(std::string_view lang, int step, const StepScores& scores) {
  struct Part {
    std::string_view key;
    int score;
  };
  const Part parts[] = {{"platformScore", scores.platform},
                        {"productScore", scores.product},
                        {"imageScore", scores.image},
                        {"publishScore", scores.overall}};
  const Part& part = parts[std::clamp(step, 0, 3)];
  return std::string(text(lang, part.key)) + " " + std::to_string(part.score) + "/100";
}

}  // namespace korvessa::app
