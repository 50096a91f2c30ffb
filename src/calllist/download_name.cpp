// download_name.cpp: a recording's file name of date, time and caller.
#include "calllist/download_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace amw {

namespace {

struct spelling {
  char32_t letter;
  std::string_view ascii;
};

// The letters of the machine's code pages as ASCII: the German pairs spelt out, the others
// without their accents.
constexpr spelling spellings[] = {
    {U'ä', "ae"}, {U'ö', "oe"}, {U'ü', "ue"}, {U'Ä', "Ae"}, {U'Ö', "Oe"}, {U'Ü', "Ue"},
    {U'ß', "ss"}, {U'à', "a"},  {U'á', "a"},  {U'â', "a"},  {U'ã', "a"},  {U'å', "a"},
    {U'À', "A"},  {U'Á', "A"},  {U'Â', "A"},  {U'Ã', "A"},  {U'Å', "A"},  {U'æ', "ae"},
    {U'Æ', "Ae"}, {U'ç', "c"},  {U'Ç', "C"},  {U'è', "e"},  {U'é', "e"},  {U'ê', "e"},
    {U'ë', "e"},  {U'È', "E"},  {U'É', "E"},  {U'Ê', "E"},  {U'Ë', "E"},  {U'ì', "i"},
    {U'í', "i"},  {U'î', "i"},  {U'ï', "i"},  {U'Ì', "I"},  {U'Í', "I"},  {U'Î', "I"},
    {U'Ï', "I"},  {U'ñ', "n"},  {U'Ñ', "N"},  {U'ò', "o"},  {U'ó', "o"},  {U'ô', "o"},
    {U'õ', "o"},  {U'ø', "o"},  {U'Ò', "O"},  {U'Ó', "O"},  {U'Ô', "O"},  {U'Õ', "O"},
    {U'Ø', "O"},  {U'ù', "u"},  {U'ú', "u"},  {U'û', "u"},  {U'Ù', "U"},  {U'Ú', "U"},
    {U'Û', "U"},  {U'ý', "y"},  {U'ÿ', "y"},  {U'Ý', "Y"},
};

bool plain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+';
}

// Appends the character's UTF-8 bytes, each as %XX.
void append_percent_utf8(std::string& to, char32_t character) {
  unsigned char bytes[4];
  size_t count = 0;
  if (character < 0x800) {
    bytes[count++] = static_cast<unsigned char>(0xC0 | (character >> 6));
  } else {
    bytes[count++] = static_cast<unsigned char>(0xE0 | (character >> 12));
    bytes[count++] = static_cast<unsigned char>(0x80 | ((character >> 6) & 0x3F));
  }
  bytes[count++] = static_cast<unsigned char>(0x80 | (character & 0x3F));
  constexpr char digits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i)
    to.append({'%', digits[bytes[i] >> 4], digits[bytes[i] & 0xF]});
}

// The caller's part of both names: plain characters kept, the code page's letters spelt in
// ASCII (or, for the UTF-8 name, kept), every other run one '-', none at either end.
struct caller_parts {
  std::string ascii, utf8;
};

caller_parts caller_part(std::string_view caller, const code_page& page) {
  caller_parts parts;
  auto separate = [&] {
    if (!parts.ascii.empty() && parts.ascii.back() != '-') parts.ascii.push_back('-');
    if (!parts.utf8.empty() && parts.utf8.back() != '-') parts.utf8.push_back('-');
  };
  for (char c : caller) {
    auto byte = static_cast<unsigned char>(c);
    if (plain_character(c)) {
      parts.ascii.push_back(c);
      parts.utf8.push_back(c);
      continue;
    }
    const char32_t letter = byte >= 0x80 ? unicode_of(page, byte) : U'\0';
    auto spelt = std::ranges::find(spellings, letter, &spelling::letter);
    if (spelt == std::end(spellings)) {
      separate();
      continue;
    }
    parts.ascii.append(spelt->ascii);
    append_percent_utf8(parts.utf8, letter);
  }
  for (std::string* part : {&parts.ascii, &parts.utf8})
    if (!part->empty() && part->back() == '-') part->pop_back();
  if (parts.ascii.empty()) parts = {"unknown", "unknown"};
  return parts;
}

// "14.06.2025" as "2025-06-14", "13:05:41" as "1305"; a value of another form by its plain
// characters.
std::string day_part(std::string_view date) {
  if (date.size() == 10 && date[2] == '.' && date[5] == '.')
    return std::string(date.substr(6, 4)) + "-" + std::string(date.substr(3, 2)) + "-" +
           std::string(date.substr(0, 2));
  std::string day;
  for (char c : date)
    if (plain_character(c)) day.push_back(c);
  return day;
}

std::string minute_part(std::string_view time) {
  std::string minute;
  for (char c : time.size() == 8 && time[2] == ':' ? time.substr(0, 5) : time)
    if (c >= '0' && c <= '9') minute.push_back(c);
  return minute;
}

}  // namespace

std::string attachment_disposition(const call_record& record, const code_page& page,
                                   std::string_view extension) {
  const std::string lower_extension = ascii_lowered(extension);
  const std::string moment = day_part(record.call_date) + "_" + minute_part(record.call_time);
  const caller_parts caller = caller_part(record.caller, page);
  return "attachment; filename=\"" + moment + "_" + caller.ascii + lower_extension +
         "\"; filename*=UTF-8''" + moment + "_" + caller.utf8 + lower_extension;
}

}  // namespace amw
