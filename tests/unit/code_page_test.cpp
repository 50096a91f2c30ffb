// code_page_test.cpp: the code page tables against the published mappings, UTF-8 decoding,
// and form values turned into the code page.
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "text/utf8.h"
#include "web/form_value.h"

namespace amw {
namespace {

// The upper half of a mapping in the Unicode consortium's format: "0xNN<tab>0xNNNN<tab>#name".
std::array<char32_t, 128> published_upper_half(const std::string& file_name) {
  std::ifstream file(std::string(AMW_UNIT_DATA_DIR) + "/" + file_name);
  EXPECT_TRUE(file.is_open()) << file_name;
  std::array<char32_t, 128> mapping{};
  std::string line;
  int entries = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    unsigned long byte = std::stoul(line.substr(0, 4), nullptr, 16);
    unsigned long character = std::stoul(line.substr(5, 6), nullptr, 16);
    if (byte < 0x80 || byte > 0xff) continue;
    mapping[byte - 0x80] = static_cast<char32_t>(character);
    ++entries;
  }
  EXPECT_EQ(entries, 128) << file_name;
  return mapping;
}

TEST(CodePage, TablesAreThePublishedMappingsAndRoundTripEveryByte) {
  struct {
    const code_page& page;
    std::string published;
  } cases[] = {{code_page_437, "cp437.txt"}, {code_page_850, "cp850.txt"}};
  for (const auto& c : cases) {
    const std::array<char32_t, 128> published = published_upper_half(c.published);
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char32_t expected = byte < 0x80 ? byte : published[byte - 0x80];
      EXPECT_EQ(unicode_of(c.page, static_cast<unsigned char>(byte)), expected)
          << c.page.number << " byte " << byte;
      EXPECT_EQ(byte_of(c.page, expected), static_cast<unsigned char>(byte))
          << c.page.number << " byte " << byte;
    }
  }
}

TEST(CodePage, LacksWhatItsTableDoesNotHold) {
  EXPECT_FALSE(byte_of(code_page_437, U'\u20ac'));  // the euro sign: in neither
  EXPECT_FALSE(byte_of(code_page_850, U'\u20ac'));
  EXPECT_FALSE(byte_of(code_page_850, U'\u03c0'));  // pi: 437 only
  EXPECT_EQ(byte_of(code_page_437, U'\u03c0'), 0xe3);
  EXPECT_FALSE(byte_of(code_page_437, U'\u00d8'));  // O with stroke: 850 only
  EXPECT_EQ(to_code_page(code_page_437, U"Gr\u00fc\u00dfe"),
            "Gr\x81\xe1"
            "e");
  EXPECT_FALSE(to_code_page(code_page_437, U"5 \u20ac"));
}

TEST(CodePage, NamedByTheConfigurationValue) {
  EXPECT_EQ(&code_page_named("850"), &code_page_850);
  for (std::string_view other : {"", "437", "1252", "850 "})
    EXPECT_EQ(&code_page_named(other), &code_page_437) << other;
}

TEST(Utf8, DecodesWellFormedTextOfEveryLength) {
  EXPECT_EQ(decode_utf8(""), std::u32string());
  EXPECT_EQ(decode_utf8("M\xc3\xbcller"), U"M\u00fcller");
  EXPECT_EQ(decode_utf8("\xe2\x82\xac"), U"\u20ac");
  EXPECT_EQ(decode_utf8("\xf0\x9f\x93\x9e"), U"\U0001f4de");
  // The edges of each length.
  EXPECT_EQ(decode_utf8("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80"
                        "\xf4\x8f\xbf\xbf"),
            U"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010ffff");
  // Next to the surrogates.
  EXPECT_EQ(decode_utf8("\xed\x9f\xbf\xee\x80\x80"), U"\ud7ff\ue000");
}

TEST(Utf8, RefusesOverlongFormsSurrogatesAndTruncatedSequences) {
  const char* refused[] = {
      "\xc0\xaf",                  // '/' in two bytes
      "\xc1\xbf",                  // U+007F in two bytes
      "\xe0\x80\xaf",              // '/' in three bytes
      "\xe0\x9f\xbf",              // U+07FF in three bytes
      "\xf0\x80\x80\xaf",          // '/' in four bytes
      "\xf0\x8f\xbf\xbf",          // U+FFFF in four bytes
      "\xed\xa0\x80",              // U+D800, a high surrogate
      "\xed\xbf\xbf",              // U+DFFF, a low surrogate
      "\xed\xa0\xbd\xed\xb3\x9e",  // a surrogate pair, as CESU-8 writes it
      "\xf4\x90\x80\x80",          // beyond U+10FFFF
      "\xf8\x88\x80\x80\x80",      // a five-byte form
      "M\xc3",                     // cut after the lead byte
      "\xe2\x82",                  // cut in the middle
      "\xf0\x9f\x93",              // cut before the last byte
      "\xc3(",                     // a lead byte without its continuation
      "\x80",                      // a continuation byte alone
      "M\xfcller",                 // windows-1252, as a page without a charset sends it
      "\xff",
  };
  for (const char* text : refused) EXPECT_FALSE(decode_utf8(text)) << text;
}

TEST(FormValue, DecodesUtf8IntoTheCodePageOrNamesTheFault) {
  struct {
    std::string encoded;
    const code_page& page;
    size_t room;
    std::string text;
    form_fault fault;
  } cases[] = {
      {"Gr%C3%BC%C3%9Fe", code_page_437, 255,
       "Gr\x81\xe1"
       "e",
       form_fault::none},
      {"two+words%2C+A%26B", code_page_437, 255, "two words, A&B", form_fault::none},
      {"%C3%98re", code_page_850, 255, "\x9dre", form_fault::none},
      {"%C3%98re", code_page_437, 255, "", form_fault::not_in_code_page},
      {"5+%E2%82%AC", code_page_437, 255, "", form_fault::not_in_code_page},
      {"M%FCller", code_page_437, 255, "", form_fault::not_utf8},
      {"%C0%AF", code_page_437, 255, "", form_fault::not_utf8},
      {"%ED%A0%80", code_page_437, 255, "", form_fault::not_utf8},
      {"a%0Db", code_page_437, 255, "", form_fault::control_byte},
      // The room counts the code page's bytes, not the UTF-8 ones.
      {"%C3%BC%C3%BC%C3%BC", code_page_437, 3, "\x81\x81\x81", form_fault::none},
      {"%C3%BC%C3%BC%C3%BC%C3%BC", code_page_437, 3, "", form_fault::too_long},
  };
  for (const auto& c : cases) {
    form_value value = decode_form_value(c.encoded, c.page, c.room);
    EXPECT_EQ(value.text, c.text) << c.encoded;
    EXPECT_EQ(value.fault, c.fault) << c.encoded;
  }
}

TEST(FormValue, RefusalNamesTheFieldAndTheCharactersTheCodePageLacks) {
  struct {
    std::string_view sent;
    const code_page& page;
    std::u32string lacking;  // each once, in the order typed
  } cases[] = {
      // Typographic quotes and the dash of a word processor: none is in 437.
      {"%E2%80%9EHallo%E2%80%9C+%E2%80%93+M%C3%BCller", code_page_437, U"\u201e\u201c\u2013"},
      {"%E2%82%AC%E2%82%AC+5%E2%82%AC", code_page_437, U"\u20ac"},
      // The umlauts are in the code page and are not named; O with stroke is in 850 only.
      {"%C3%98l+%C3%A4", code_page_437, U"\u00d8"},
      {"%C3%98l+%C3%A4", code_page_850, U""},
      {"M%FCller", code_page_437, U""},  // not UTF-8: nothing to name
  };
  for (const auto& c : cases) EXPECT_EQ(lacking_characters(c.sent, c.page), c.lacking) << c.sent;
  EXPECT_EQ(refusal_text("listonly", form_fault::not_in_code_page, "%E2%80%9Ea%E2%80%9C+%E2%80%93",
                         code_page_437),
            "Refused: the value of listonly holds &#8222; &#8220; &#8211;, which the answering "
            "machine cannot store. Nothing was changed.");
  EXPECT_EQ(refusal_text("Gr\x81\xe1<", form_fault::too_long, "x", code_page_437),
            "Refused: the value of Gr&#252;&#223;&lt; does not fit its line of 255 characters. "
            "Nothing was changed.");
}

}  // namespace
}  // namespace amw
