// html_test.cpp: escaping and the code page letter conversion.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace amw
