// cross_site_test.cpp: which changing requests count as sent by another site.
#include "web/cross_site.h"

#include <gtest/gtest.h>

#include <string>

namespace amw {
namespace {

// A request of this site's own page, as Chromium sends it; each case changes what it names.
cgi_request own_request() {
  cgi_request request;
  request.http_host = "192.168.1.2:8080";
  request.request_method = "GET";
  return request;
}

TEST(CrossSiteRequest, OriginRefererFetchSiteAndMediaTypeAgainstThisSite) {
  struct {
    const char* what;  // the request, and for a refusal the attack it stands for
    std::string cgi_request::*field;
    std::string value;
    bool https;
    bool refused;
  } cases[] = {
      {"no header at all: a client that sends none", nullptr, "", false, false},
      {"Sec-Fetch-Site same-origin", &cgi_request::http_sec_fetch_site, "same-origin", false,
       false},
      {"Sec-Fetch-Site none: a typed address", &cgi_request::http_sec_fetch_site, "none", false,
       false},
      {"Sec-Fetch-Site cross-site", &cgi_request::http_sec_fetch_site, "cross-site", false, true},
      {"Sec-Fetch-Site same-site", &cgi_request::http_sec_fetch_site, "same-site", false, true},
      {"Sec-Fetch-Site of a value no browser sends", &cgi_request::http_sec_fetch_site, "bogus",
       false, true},
      {"Origin of this site", &cgi_request::http_origin, "http://192.168.1.2:8080", false, false},
      {"Origin of this site, host in capitals", &cgi_request::http_origin,
       "HTTP://192.168.1.2:8080", false, false},
      // Reproduction: a POST carrying only Origin: http://evil.example was served.
      {"Origin of another host", &cgi_request::http_origin, "http://evil.example", false, true},
      {"Origin of another port", &cgi_request::http_origin, "http://192.168.1.2:8081", false, true},
      {"Origin of another scheme", &cgi_request::http_origin, "https://192.168.1.2:8080", false,
       true},
      {"Origin of this site under HTTPS", &cgi_request::http_origin, "https://192.168.1.2:8080",
       true, false},
      {"Origin null: a sandboxed frame or a local file", &cgi_request::http_origin, "null", false,
       true},
      {"Referer of this site", &cgi_request::http_referer, "http://192.168.1.2:8080/cgi-bin/x",
       false, false},
      {"Referer of another host", &cgi_request::http_referer, "http://evil.example/x", false, true},
      {"Referer that is no URL", &cgi_request::http_referer, "evil", false, true},
  };
  for (const auto& c : cases) {
    cgi_request request = own_request();
    request.https = c.https;
    if (c.field) request.*c.field = c.value;
    EXPECT_EQ(is_cross_site_request(request), c.refused) << c.what;
  }
}

TEST(CrossSiteRequest, SecFetchSiteOfThisSiteLeavesTheRefererUnread) {
  cgi_request request = own_request();
  request.http_sec_fetch_site = "same-origin";
  request.http_referer = "http://proxy.example/";  // a browser that rewrites it
  EXPECT_FALSE(is_cross_site_request(request));
}

TEST(CrossSiteRequest, APostIsAFormOnlyAsApplicationXWwwFormUrlencoded) {
  struct {
    const char* content_type;
    bool refused;
  } cases[] = {
      {"application/x-www-form-urlencoded", false},
      {"Application/X-WWW-Form-URLEncoded", false},
      {"application/x-www-form-urlencoded;charset=UTF-8", false},
      {" application/x-www-form-urlencoded ; charset=UTF-8", false},
      // Reproduction: a text/plain body, which another site's form may send without asking,
      // was taken as a form.
      {"text/plain", true},
      {"text/plain; x=application/x-www-form-urlencoded", true},
      {"multipart/form-data; boundary=x", true},
      {"application/x-www-form-urlencodedx", true},
      {"", true},
  };
  for (const auto& c : cases) {
    cgi_request request = own_request();
    request.request_method = "POST";
    request.content_type = c.content_type;
    EXPECT_EQ(is_cross_site_request(request), c.refused) << '"' << c.content_type << '"';
  }
}

}  // namespace
}  // namespace amw
