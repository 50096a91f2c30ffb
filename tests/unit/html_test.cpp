// html_test.cpp: escaping and the code page letter conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "common/html.h"

namespace amw {
namespace {

TEST(HtmlText, EscapesTheFiveMarkupCharacters) {
  struct {
    std::string value, escaped;
  } cases[] = {
      {"plain text 123", "plain text 123"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"A&B \"quoted\"", "A&amp;B &quot;quoted&quot;"},
      {"&amp;", "&amp;amp;"},            // an entity in a file is text, not markup
      {"\x84\xe1", "\x84\xe1"},          // letters are converted elsewhere
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html_text(c.value), c.escaped) << c.value;
}

TEST(UrlArg, KeepsLettersDigitsAndFourMarksAndEncodesEveryOtherByte) {
  EXPECT_EQ(url_arg("#21*5+49 a&b=c/%"), "%2321%2A5%2B49%20a%26b%3Dc%2F%25");
  EXPECT_EQ(url_arg("Az09-._~"), "Az09-._~");
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool plain = std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~';
    char encoded[4];
    std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
    EXPECT_EQ(url_arg(std::string(1, c)), plain ? std::string(1, c) : std::string(encoded))
        << byte;
  }
}

TEST(UmlautsToEntities, ConvertsTheSevenLettersInTableOrderAndCutsAt255) {
  const std::string a249(249, 'a'), a253(253, 'a');
  struct {
    std::string text, converted;
  } cases[] = {
      {"no letters here", "no letters here"},
      {"\xe4\xf6\xfc\xdf", "\xe4\xf6\xfc\xdf"},  // the same letters in ISO 8859-1 stay
      {"\x84x\x84", "&auml;x&auml;"},
      {"\x84\x94\x81\x8e\x99\x9a\xe1", "&auml;&ouml;&uuml;&Auml;&Ouml;&Uuml;&szlig;"},
      {"M\x81ller Stra\xe1" "e", "M&uuml;ller Stra&szlig;e"},
      // 250 characters ending in a sharp s: 256 after the replacement, cut to 255.
      {a249 + "\xe1", a249 + "&szlig"},
      // The a umlaut is replaced first and pushes the o umlaut's entity past the cut.
      {a253 + "\x94\x84", a253 + "&o"},
  };
  for (const auto& c : cases) EXPECT_EQ(umlauts_to_entities(c.text), c.converted) << c.text;
  EXPECT_EQ(umlauts_to_entities(a249 + "\xe1").size(), 255u);
}

TEST(MachineText, EscapesBeforeConvertingSoEntitiesStayIntact) {
  EXPECT_EQ(machine_text("A&\x84<"), "A&amp;&auml;&lt;");
}

// The conversion as it is defined: each letter in table order, every occurrence replaced and
// the text cut to 255 characters after each replacement.
std::string defined_umlauts_to_entities(std::string text) {
  const std::pair<char, std::string> letters[] = {
      {'\x84', "&auml;"}, {'\x94', "&ouml;"}, {'\x81', "&uuml;"}, {'\x8e', "&Auml;"},
      {'\x99', "&Ouml;"}, {'\x9a', "&Uuml;"}, {'\xe1', "&szlig;"},
  };
  for (const auto& [byte, entity] : letters) {
    for (size_t at = text.find(byte); at != std::string::npos; at = text.find(byte, at)) {
      text.replace(at, 1, entity);
      if (text.size() > 255) text.resize(255);
    }
  }
  return text;
}

std::string defined_html_text(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The conversion is done in one pass; it must give the bytes of the definition for any text,
// in particular where entities meet the cut.
TEST(MachineText, OnePassGivesTheBytesOfTheDefinition) {
  // Texts with letters and markup, with markup only (no cut at all), and with letters only.
  const std::string markup = std::string("ab&<>\"'\xe4\x7f\x80\xff") + std::string(1, '\0');
  const std::string letters = "\x84\x94\x81\x8e\x99\x9a\xe1";
  const std::string alphabets[] = {markup + letters, markup, letters};
  std::mt19937 random(20240626);
  for (int round = 0; round < 30000; ++round) {
    const std::string& alphabet = alphabets[round % 3];
    // Mostly around the cut, where the order of replacements and cuts could matter.
    size_t length = round % 5 == 0 ? random() % 40 : 200 + random() % 120;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      bool plain = random() % 4 != 0;
      text += plain ? 'x' : alphabet[random() % alphabet.size()];
    }
    ASSERT_EQ(html_text(text), defined_html_text(text)) << text;
    ASSERT_EQ(umlauts_to_entities(text), defined_umlauts_to_entities(text)) << text;
    ASSERT_EQ(machine_text(text), defined_umlauts_to_entities(defined_html_text(text))) << text;
    std::string appended = "head";
    append_machine_text(appended, text);
    ASSERT_EQ(appended, "head" + machine_text(text)) << text;
  }
}

}  // namespace
}  // namespace amw
