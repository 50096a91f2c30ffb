// form_fields_test.cpp: the parsed query, and the odd forms the pages have always accepted.
#include "web/form_fields.h"

#include <gtest/gtest.h>

namespace amw {
namespace {

TEST(FormFields, OrderedDecodedPairsAndTheRawBytes) {
  const form_fields form("savecaller=add&number=%2B49+1&name=Gr%C3%BC%C3%9Fe&flag&=x&number=2");
  EXPECT_EQ(form.raw(), "savecaller=add&number=%2B49+1&name=Gr%C3%BC%C3%9Fe&flag&=x&number=2");
  ASSERT_EQ(form.pairs().size(), 6u);
  EXPECT_EQ(form.pairs()[1].name, "number");
  EXPECT_EQ(form.pairs()[1].value, "+49 1");
  EXPECT_EQ(form.pairs()[1].encoded_value, "%2B49+1");
  EXPECT_EQ(form.pairs()[3].name, "flag");
  EXPECT_EQ(form.pairs()[3].value, "");
  EXPECT_EQ(form.pairs()[4].name, "");
  // The first pair of a name counts; an absent name has no value.
  EXPECT_EQ(form.value("number"), "+49 1");
  EXPECT_EQ(form.encoded("name"), "Gr%C3%BC%C3%9Fe");
  EXPECT_TRUE(form.has("flag"));
  EXPECT_FALSE(form.has("welcome"));
  EXPECT_EQ(form.value("welcome"), "");
  EXPECT_TRUE(form_fields("").pairs().empty());
  EXPECT_TRUE(form_fields("").empty());
}

TEST(FormFields, AfterPrefixAndMentions) {
  const form_fields form("statusX1&trashcan=yes");
  EXPECT_EQ(form.after_prefix("status"), "X1&trashcan=yes");
  EXPECT_FALSE(form.after_prefix("trashcan").has_value());
  EXPECT_TRUE(form_fields("sorting&display=recvoice").mentions("display=recvoice"));
  EXPECT_FALSE(form_fields("sorting&display=recvoice").mentions("display=voice"));
}

// The filter form's target may hold a '&' typed into a target's name; it ends where
// "&order=" begins, and the choices are the fields from there.
TEST(FormFields, ValueRunningUpToAMarker) {
  struct {
    std::string query;
    std::optional<std::string> value;
    std::string rest;
  } cases[] = {
      {"sorting&target=A&B&order=newest&rows=10", "A&B", "&order=newest&rows=10"},
      {"sorting&target=All&order=x&target=y", "All", "&order=x&target=y"},
      {"sorting&target=A", "A", ""},
      {"sorting&order=newest&rows=5", std::nullopt, "&order=newest&rows=5"},
      {"sorting", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const form_fields query(c.query);
    form_fields::running_value found = query.value_running_up_to("target=", "&order=");
    EXPECT_EQ(found.value, c.value) << c.query;
    EXPECT_EQ(found.rest.raw(), c.rest) << c.query;
  }
  const form_fields choices("&order=newest&rows=10");
  EXPECT_EQ(choices.value_running_up_to("t=", "&order=").rest.encoded("rows"), "10");
}

// A whole query is one option line: its name is everything up to the first '='.
TEST(FormFields, OptionLineName) {
  EXPECT_EQ(form_fields("ring_delay=1,2&3=4").option_line_name(), "ring_delay");
  EXPECT_EQ(form_fields("a%3Db_c=5").option_line_name(), "a%3Db_c");
  EXPECT_EQ(form_fields("=5").option_line_name(), "");
  EXPECT_FALSE(form_fields("no_equals").option_line_name().has_value());
}

}  // namespace
}  // namespace amw
