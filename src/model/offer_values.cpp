#include "model/offer_values.hpp"

#include <algorithm>

namespace korvessa::model {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ISO 4217 list one (active codes), without the fund, precious-metal, testing and
// no-currency codes (XAU, XTS, XXX, ...) that no listing is priced in.
// clang-format off
constexpr Currency k_currencies[] = {
  {"AED", "UAE Dirham", 2},                {"AFN", "Afghani", 2},
  {"ALL", "Lek", 2},                       {"AMD", "Armenian Dram", 2},
  {"ANG", "Netherlands Antillean Guilder", 2}, {"AOA", "Kwanza", 2},
  {"ARS", "Argentine Peso", 2},            {"AUD", "Australian Dollar", 2},
  {"AWG", "Aruban Florin", 2},             {"AZN", "Azerbaijan Manat", 2},
  {"BAM", "Convertible Mark", 2},          {"BBD", "Barbados Dollar", 2},
  {"BDT", "Taka", 2},                      {"BGN", "Bulgarian Lev", 2},
  {"BHD", "Bahraini Dinar", 3},            {"BIF", "Burundi Franc", 0},
  {"BMD", "Bermudian Dollar", 2},          {"BND", "Brunei Dollar", 2},
  {"BOB", "Boliviano", 2},                 {"BRL", "Brazilian Real", 2},
  {"BSD", "Bahamian Dollar", 2},           {"BTN", "Ngultrum", 2},
  {"BWP", "Pula", 2},                      {"BYN", "Belarusian Ruble", 2},
  {"BZD", "Belize Dollar", 2},             {"CAD", "Canadian Dollar", 2},
  {"CDF", "Congolese Franc", 2},           {"CHF", "Swiss Franc", 2},
  {"CLP", "Chilean Peso", 0},              {"CNY", "Yuan Renminbi", 2},
  {"COP", "Colombian Peso", 2},            {"CRC", "Costa Rican Colon", 2},
  {"CUP", "Cuban Peso", 2},                {"CVE", "Cabo Verde Escudo", 2},
  {"CZK", "Czech Koruna", 2},              {"DJF", "Djibouti Franc", 0},
  {"DKK", "Danish Krone", 2},              {"DOP", "Dominican Peso", 2},
  {"DZD", "Algerian Dinar", 2},            {"EGP", "Egyptian Pound", 2},
  {"ERN", "Nakfa", 2},                     {"ETB", "Ethiopian Birr", 2},
  {"EUR", "Euro", 2},                      {"FJD", "Fiji Dollar", 2},
  {"FKP", "Falkland Islands Pound", 2},    {"GBP", "Pound Sterling", 2},
  {"GEL", "Lari", 2},                      {"GHS", "Ghana Cedi", 2},
  {"GIP", "Gibraltar Pound", 2},           {"GMD", "Dalasi", 2},
  {"GNF", "Guinean Franc", 0},             {"GTQ", "Quetzal", 2},
  {"GYD", "Guyana Dollar", 2},             {"HKD", "Hong Kong Dollar", 2},
  {"HNL", "Lempira", 2},                   {"HTG", "Gourde", 2},
  {"HUF", "Forint", 2},                    {"IDR", "Rupiah", 2},
  {"ILS", "New Israeli Sheqel", 2},        {"INR", "Indian Rupee", 2},
  {"IQD", "Iraqi Dinar", 3},               {"IRR", "Iranian Rial", 2},
  {"ISK", "Iceland Krona", 0},             {"JMD", "Jamaican Dollar", 2},
  {"JOD", "Jordanian Dinar", 3},           {"JPY", "Yen", 0},
  {"KES", "Kenyan Shilling", 2},           {"KGS", "Som", 2},
  {"KHR", "Riel", 2},                      {"KMF", "Comorian Franc", 0},
  {"KPW", "North Korean Won", 2},          {"KRW", "Won", 0},
  {"KWD", "Kuwaiti Dinar", 3},             {"KYD", "Cayman Islands Dollar", 2},
  {"KZT", "Tenge", 2},                     {"LAK", "Lao Kip", 2},
  {"LBP", "Lebanese Pound", 2},            {"LKR", "Sri Lanka Rupee", 2},
  {"LRD", "Liberian Dollar", 2},           {"LSL", "Loti", 2},
  {"LYD", "Libyan Dinar", 3},              {"MAD", "Moroccan Dirham", 2},
  {"MDL", "Moldovan Leu", 2},              {"MGA", "Malagasy Ariary", 2},
  {"MKD", "Denar", 2},                     {"MMK", "Kyat", 2},
  {"MNT", "Tugrik", 2},                    {"MOP", "Pataca", 2},
  {"MRU", "Ouguiya", 2},                   {"MUR", "Mauritius Rupee", 2},
  {"MVR", "Rufiyaa", 2},                   {"MWK", "Malawi Kwacha", 2},
  {"MXN", "Mexican Peso", 2},              {"MYR", "Malaysian Ringgit", 2},
  {"MZN", "Mozambique Metical", 2},        {"NAD", "Namibia Dollar", 2},
  {"NGN", "Naira", 2},                     {"NIO", "Cordoba Oro", 2},
  {"NOK", "Norwegian Krone", 2},           {"NPR", "Nepalese Rupee", 2},
  {"NZD", "New Zealand Dollar", 2},        {"OMR", "Rial Omani", 3},
  {"PAB", "Balboa", 2},                    {"PEN", "Sol", 2},
  {"PGK", "Kina", 2},                      {"PHP", "Philippine Peso", 2},
  {"PKR", "Pakistan Rupee", 2},            {"PLN", "Zloty", 2},
  {"PYG", "Guarani", 0},                   {"QAR", "Qatari Rial", 2},
  {"RON", "Romanian Leu", 2},              {"RSD", "Serbian Dinar", 2},
  {"RUB", "Russian Ruble", 2},             {"RWF", "Rwanda Franc", 0},
  {"SAR", "Saudi Riyal", 2},               {"SBD", "Solomon Islands Dollar", 2},
  {"SCR", "Seychelles Rupee", 2},          {"SDG", "Sudanese Pound", 2},
  {"SEK", "Swedish Krona", 2},             {"SGD", "Singapore Dollar", 2},
  {"SHP", "Saint Helena Pound", 2},        {"SLE", "Leone", 2},
  {"SOS", "Somali Shilling", 2},           {"SRD", "Surinam Dollar", 2},
  {"SSP", "South Sudanese Pound", 2},      {"STN", "Dobra", 2},
  {"SVC", "El Salvador Colon", 2},         {"SYP", "Syrian Pound", 2},
  {"SZL", "Lilangeni", 2},                 {"THB", "Baht", 2},
  {"TJS", "Somoni", 2},                    {"TMT", "Turkmenistan New Manat", 2},
  {"TND", "Tunisian Dinar", 3},            {"TOP", "Pa'anga", 2},
  {"TRY", "Turkish Lira", 2},              {"TTD", "Trinidad and Tobago Dollar", 2},
  {"TWD", "New Taiwan Dollar", 2},         {"TZS", "Tanzanian Shilling", 2},
  {"UAH", "Hryvnia", 2},                   {"UGX", "Uganda Shilling", 0},
  {"USD", "US Dollar", 2},                 {"UYU", "Peso Uruguayo", 2},
  {"UZS", "Uzbekistan Sum", 2},            {"VES", "Bolivar Soberano", 2},
  {"VND", "Dong", 0},                      {"VUV", "Vatu", 0},
  {"WST", "Tala", 2},                      {"XAF", "CFA Franc BEAC", 0},
  {"XCD", "East Caribbean Dollar", 2},     {"XOF", "CFA Franc BCEAO", 0},
  {"XPF", "CFP Franc", 0},                 {"YER", "Yemeni Rial", 2},
  {"ZAR", "Rand", 2},                      {"ZMW", "Zambian Kwacha", 2},
  {"ZWL", "Zimbabwe Dollar", 2},
};
// clang-format on

}  // namespace

bool is_decimal_text(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view part = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), is_digit)) return false;
  if (dot == std::string_view::npos) return true;
  return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
}

bool has_gtin_form(std::string_view text) {
  const std::size_t n = text.size();
  return (n == 8 || n == 12 || n == 13 || n == 14) &&
         std::all_of(text.begin(), text.end(), is_digit);
}

bool is_valid_gtin(std::string_view text) {
  if (!has_gtin_form(text)) return false;
  int sum = 0;
  // From the right, the check digit itself at weight 1, then 3, 1, 3, ...
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = text[text.size() - 1 - i] - '0';
    sum += digit * (i % 2 == 1 ? 3 : 1);
  }
  return sum % 10 == 0;
}

std::span<const Currency> currencies() { return k_currencies; }

const Currency* find_currency(std::string_view code) {
  auto it = std::lower_bound(std::begin(k_currencies), std::end(k_currencies), code,
                             [](const Currency& c, std::string_view key) { return c.code < key; });
  return it != std::end(k_currencies) && it->code == code ? &*it : nullptr;
}

std::string decimal_for_display(std::string_view stored, std::string_view lang) {
  std::string out(stored);
  if (lang == "tr") std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string decimal_from_display(std::string_view shown, std::string_view lang) {
  std::string out(shown);
  if (lang == "tr") std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

EffectiveVariant effective_variant(const Offer& offer, const VariantRow& row) {
  return EffectiveVariant{row.sku ? row.sku : offer.sku, row.price ? row.price : offer.price,
                          row.gtin ? row.gtin : offer.gtin, row.image_id,
                          row.quantity ? row.quantity : offer.quantity};
}

}  // namespace korvessa::model
