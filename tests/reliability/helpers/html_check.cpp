// html_check.cpp: reads a page as a browser would and reports what a hostile value made of it.
//
//   html_check MARKER < page
//
// Every payload of the hostile-input tables carries MARKER in the names it tries to create
// (an element <MARKER>, an attribute MARKER=, a script calling MARKER()). The page is split
// into tags the way an HTML parser does (comments, quoted and unquoted attribute values,
// raw text of script and style). A finding is an element or attribute whose name holds the
// marker, script text that holds it, or an event-handler attribute or a javascript: URL (in
// an attribute that a browser follows) whose value holds it. Prints one line per finding and exits
// 1 when there is any.
#include <cctype>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class page_reader {
 public:
  page_reader(std::string page, std::string marker)
      : page_(std::move(page)), marker_(lower(marker)) {}

  int findings() {
    while (at_ < page_.size()) {
      size_t open = page_.find('<', at_);
      if (open == std::string::npos) break;
      at_ = open + 1;
      if (starts("!--")) {
        skip_past("-->");
      } else if (starts("!") || starts("?")) {
        skip_past(">");
      } else if (starts("/")) {
        skip_past(">");
      } else if (at_ < page_.size() && std::isalpha(static_cast<unsigned char>(page_[at_]))) {
        start_tag();
      }
    }
    return count_;
  }

 private:
  bool starts(std::string_view text) const { return page_.compare(at_, text.size(), text) == 0; }

  void skip_past(std::string_view text) {
    size_t end = page_.find(text, at_);
    at_ = end == std::string::npos ? page_.size() : end + text.size();
  }

  bool holds_marker(std::string_view text) const {
    return lower(text).find(marker_) != std::string::npos;
  }

  void finding(const std::string& what) {
    ++count_;
    std::cout << what << "\n";
  }

  std::string name_until(std::string_view stops) {
    size_t begin = at_;
    while (at_ < page_.size() && !is_space(page_[at_]) &&
           stops.find(page_[at_]) == std::string_view::npos)
      ++at_;
    return lower(page_.substr(begin, at_ - begin));
  }

  void skip_spaces() {
    while (at_ < page_.size() && is_space(page_[at_])) ++at_;
  }

  std::string attribute_value() {
    skip_spaces();
    if (at_ >= page_.size()) return {};
    char quote = page_[at_];
    if (quote == '"' || quote == '\'') {
      size_t end = page_.find(quote, at_ + 1);
      if (end == std::string::npos) end = page_.size();
      std::string value = page_.substr(at_ + 1, end - at_ - 1);
      at_ = end + 1;
      return value;
    }
    size_t begin = at_;
    while (at_ < page_.size() && !is_space(page_[at_]) && page_[at_] != '>') ++at_;
    return page_.substr(begin, at_ - begin);
  }

  void check_attribute(const std::string& tag, const std::string& name, const std::string& value) {
    if (holds_marker(name)) finding("attribute " + name + " on <" + tag + ">");
    std::string trimmed = lower(value);
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    bool url = name == "href" || name == "src" || name == "action" || name == "formaction" ||
               name == "background" || name == "data" || name == "poster";
    bool script_value = name.starts_with("on") || (url && trimmed.starts_with("javascript:"));
    if (script_value && holds_marker(value))
      finding("script in attribute " + name + "=\"" + value + "\" on <" + tag + ">");
  }

  void start_tag() {
    std::string tag = name_until("/>");
    if (holds_marker(tag)) finding("element <" + tag + ">");
    for (;;) {
      while (at_ < page_.size() && (is_space(page_[at_]) || page_[at_] == '/')) ++at_;
      if (at_ >= page_.size()) return;
      if (page_[at_] == '>') {
        ++at_;
        break;
      }
      // A name may begin with '=' (it then belongs to the name, as in a browser).
      size_t begin = at_++;
      while (at_ < page_.size() && !is_space(page_[at_]) && page_[at_] != '/' &&
             page_[at_] != '>' && page_[at_] != '=')
        ++at_;
      std::string name = lower(page_.substr(begin, at_ - begin));
      skip_spaces();
      std::string value;
      if (at_ < page_.size() && page_[at_] == '=') {
        ++at_;
        value = attribute_value();
      }
      check_attribute(tag, name, value);
    }
    if (tag == "script" || tag == "style" || tag == "textarea" || tag == "title") raw_text(tag);
  }

  // Script, style, textarea and title hold text up to their end tag, whatever it looks like.
  void raw_text(const std::string& tag) {
    std::string rest = lower(page_.substr(at_));
    size_t end = rest.find("</" + tag);
    std::string text = page_.substr(at_, end == std::string::npos ? std::string::npos : end);
    if (tag == "script" && holds_marker(text)) finding("script text holding the marker");
    at_ = end == std::string::npos ? page_.size() : at_ + end;
  }

  std::string page_;
  std::string marker_;
  size_t at_ = 0;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: html_check MARKER < page\n";
    return 2;
  }
  std::string page((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  return page_reader(page, argv[1]).findings() == 0 ? 0 : 1;
}
