// html_test.cpp: escaping, character references and the code page letter conversion.
#include "text/html.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {
namespace {

TEST(HtmlText, EscapesTheFiveMarkupCharacters) {
  struct {
    std::string value, escaped;
  } cases[] = {
      {"plain text 123", "plain text 123"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"A&B \"quoted\"", "A&amp;B &quot;quoted&quot;"},
      {"&amp;", "&amp;amp;"},  // an entity in a file is text, not markup
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html_text(c.value, code_page_437), c.escaped) << c.value;
}

// Every byte of 0x80 and above becomes the reference of its character in the code page in
// force, the German letters too: the page stays plain ASCII.
TEST(HtmlText, WritesTheCodePagesBytesAsNumericReferences) {
  struct {
    std::string value;
    const code_page& page;
    std::string escaped;
  } cases[] = {
      {"B\x81ro", code_page_437, "B&#252;ro"},
      {"\x84\xe1", code_page_437, "&#228;&#223;"},
      {"\x9b\x9d", code_page_437, "&#162;&#165;"},  // cent and yen in 437
      {"\x9b\x9d", code_page_850, "&#248;&#216;"},  // o and O with stroke in 850
      {"\xfe\xff<", code_page_437, "&#9632;&#160;&lt;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(html_text(c.value, c.page), c.escaped) << c.value << " in " << c.page.number;
}

TEST(UrlArg, KeepsLettersDigitsAndFourMarksAndEncodesEveryOtherByte) {
  EXPECT_EQ(url_arg("#21*5+49 a&b=c/%"), "%2321%2A5%2B49%20a%26b%3Dc%2F%25");
  EXPECT_EQ(url_arg("Az09-._~"), "Az09-._~");
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool plain = std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~';
    char encoded[4];
    std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
    EXPECT_EQ(url_arg(std::string(1, c)), plain ? std::string(1, c) : std::string(encoded)) << byte;
  }
}

TEST(MachineText, EscapesBeforeConvertingSoEntitiesStayIntact) {
  EXPECT_EQ(machine_text("A&\x84<", code_page_437), "A&amp;&auml;&lt;");
}

TEST(MachineText, KeepsTheSevenNamedEntitiesAndWritesOtherBytesAsReferences) {
  EXPECT_EQ(machine_text("Wei\xe1 \x82t\x82 \x8e", code_page_437),
            "Wei&szlig; &#233;t&#233; &Auml;");
  EXPECT_EQ(machine_text("\x9d\x81", code_page_850), "&#216;&uuml;");
}

// A caller name of many '&' with a letter, a key of many '*': what a page writes of them
// ends with a whole entity; only the value itself is cut to 255 characters.
TEST(Escaping, NeverCutsAnEntity) {
  std::string ampersands;
  for (int i = 0; i < 100; ++i) ampersands += "&amp;";
  EXPECT_EQ(machine_text(std::string(100, '&') + "\x84", code_page_437), ampersands + "&auml;");
  EXPECT_EQ(html_text(std::string(300, '<'), code_page_437).size(), 255u * 4);
  EXPECT_EQ(html_text(std::string(300, '\x81'), code_page_437).size(), 255u * 6);
  EXPECT_EQ(url_arg(std::string(90, '*')).size(), 270u);
  std::string appended = "<td>";
  append_machine_text(appended, std::string(300, '\x9a'), code_page_437);
  EXPECT_TRUE(appended.ends_with("&Uuml;")) << appended;
}

// The seven letters as a page writes them: every occurrence replaced, nothing cut.
std::string defined_letter_entities(std::string text) {
  const std::pair<char, std::string> letters[] = {
      {'\x84', "&auml;"}, {'\x94', "&ouml;"}, {'\x81', "&uuml;"},  {'\x8e', "&Auml;"},
      {'\x99', "&Ouml;"}, {'\x9a', "&Uuml;"}, {'\xe1', "&szlig;"},
  };
  for (const auto& [byte, entity] : letters)
    for (size_t at = text.find(byte); at != std::string::npos; at = text.find(byte, at))
      text.replace(at, 1, entity);
  return text;
}

bool is_named_letter(char c) {
  return std::string_view("\x84\x94\x81\x8e\x99\x9a\xe1").find(c) != std::string_view::npos;
}

// Markup escaped and bytes of 0x80 and above as references to the characters of code page
// 437; with keep_letters the seven letters stay for the conversion.
std::string defined_html_text(const std::string& value, bool keep_letters = false) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x80 || (keep_letters && is_named_letter(c)))
          escaped += c;
        else
          escaped +=
              "&#" + std::to_string(unicode_of(code_page_437, static_cast<unsigned char>(c))) + ";";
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
    const std::string value = text.substr(0, 255);
    ASSERT_EQ(html_text(text, code_page_437), defined_html_text(value)) << text;
    ASSERT_EQ(machine_text(text, code_page_437),
              defined_letter_entities(defined_html_text(value, true)))
        << text;
    std::string appended = "head";
    append_machine_text(appended, text, code_page_437);
    ASSERT_EQ(appended, "head" + machine_text(text, code_page_437)) << text;
  }
}

// The pages of many rows escape in blocks, writing in place: they must give the bytes of the
// definition, the line escaper up to the line's end, for texts with every kind of byte at
// every place of a block, and with the readable bytes ending anywhere.
TEST(HtmlText, WritingInPlaceGivesTheBytesOfTheDefinition) {
  const std::string special = std::string("&<>\"'\x80\xff\x84\t\r\n") + std::string(1, '\0');
  std::mt19937 random(20270105);
  std::vector<char> room(html_line_escaper::max_made);
  const html_line_escaper escaper(code_page_437);
  for (int round = 0; round < 20000; ++round) {
    const size_t length = round % 3 == 0 ? random() % 40 : 200 + random() % 120;
    std::string text;
    for (size_t i = 0; i < length; ++i)
      text += random() % 5 != 0 ? 'x' : special[random() % special.size()];
    // The line: up to its first CR or LF, at most 255 characters, none past the readable end.
    const size_t readable = round % 4 == 0 ? random() % (text.size() + 1) : text.size();
    const size_t line = std::min({text.find_first_of("\r\n"), size_t{255}, readable});
    size_t made = 0;
    const char* stop = escaper.escape(room.data(), text.data(), text.data() + readable, made);
    ASSERT_EQ(stop - text.data(), static_cast<std::ptrdiff_t>(line)) << text;
    ASSERT_EQ(std::string(room.data(), made), defined_html_text(text.substr(0, line))) << text;

    unique_fd file(::memfd_create("page", MFD_CLOEXEC));
    {
      line_writer out(file.get(), "page");
      write_html_text(out, text, code_page_437);
      out.flush();
    }
    std::string written(static_cast<size_t>(::lseek(file.get(), 0, SEEK_END)), '\0');
    ASSERT_EQ(::pread(file.get(), written.data(), written.size(), 0),
              static_cast<ssize_t>(written.size()));
    ASSERT_EQ(written, html_text(text, code_page_437)) << text;
  }
}

}  // namespace
}  // namespace amw
