/*
 * Checks how URLs are cleaned, split and redirected, with inputs set against expected results.
 * CanonicalizeUrl gives an escaped absolute URL, CrackUrl splits one into scheme, host, object and
 * port, and ResolveLocation applies a Location value to a URL already split.
 */
#include <inet/url.h>

#include <gtest/gtest.h>

namespace {

using inet::CanonicalizeUrl;
using inet::CrackUrl;
using inet::ResolveLocation;
using inet::Scheme;

TEST(Url, CanonicalFormEscapesWhatARequestLineCannotHoldAndResolvesDotsInThePath) {
  // Dot segments are resolved in the path alone and never climb above its root: /../../x gives /x,
  // while the /../ after a question mark stays. An existing %41 is kept, neither decoded nor
  // escaped again.
  const struct {
    const char* url;
    // Nothing stands for a refusal: a scheme other than http or https, or none.
    std::optional<std::string> canonical;
  } kCases[] = {
      {"http://maps.example/cgi/GetDisp.cgi?Type=city&MeshCode=5339",
       "http://maps.example/cgi/GetDisp.cgi?Type=city&MeshCode=5339"},
      {"HTTP://h/a b/\"x\"", "http://h/a%20b/%22x%22"},
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/../../x", "http://h/x"},
      {"http://h/a/..", "http://h/"},
      {"http://h", "http://h/"},
      {"http://h?q=a b/../c", "http://h/?q=a%20b/../c"},
      {"http://h/x?q=\x92\x6e\t\"%41\"", "http://h/x?q=%92n%09%22%41%22"},
      {"http://h/\xe5\x9c\xb0#f g", "http://h/%E5%9C%B0#f%20g"},
      {"https://h:8443/x", "https://h:8443/x"},
      {"ftp://h/x", std::nullopt},
      {"h/x", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(CanonicalizeUrl(c.url), c.canonical) << c.url;
}

TEST(Url, CrackSeparatesHostAndPortDropsUserAndLimitsLengths) {
  auto cracked = CrackUrl("https://user:pw@Maps.Example:8080/p/q?x=1#frag");
  ASSERT_TRUE(cracked);
  EXPECT_EQ(cracked->scheme, Scheme::Https);
  EXPECT_EQ(cracked->host, "Maps.Example");
  EXPECT_EQ(cracked->object, "/p/q?x=1");
  EXPECT_EQ(cracked->port, 8080);
  EXPECT_EQ(CrackUrl("http://[::1]:80/")->host, "[::1]");
  EXPECT_EQ(CrackUrl("http://[::1]:80/")->port, 80);
  // Port 0 means the URL named no port, also when the colon stands alone; an explicit :0 is
  // refused below.
  EXPECT_EQ(CrackUrl("http://h/")->port, 0);
  EXPECT_EQ(CrackUrl("http://h:/")->port, 0);
  EXPECT_EQ(CrackUrl("http://h:65535/")->port, 65535);

  EXPECT_TRUE(CrackUrl("http://" + std::string(255, 'h') + "/"));
  EXPECT_FALSE(CrackUrl("http://" + std::string(256, 'h') + "/"));
  // The object, with its leading slash and query, may hold 255 characters: 1 + 254 passes, 1 + 250
  // + 5 is 256 and fails.
  EXPECT_TRUE(CrackUrl("http://h/" + std::string(254, 'p')));
  EXPECT_FALSE(CrackUrl("http://h/" + std::string(250, 'p') + "?q=12"));
  for (const char* bad : {"http:///x", "http://h h/", "http://h\r\nX: y/", "http://[zz]/", "http://[::1/",
                          "http://h:0/", "http://h:65536/", "http://h:8x/", "http://h:-1/", "http://[::1]x/"}) {
    EXPECT_FALSE(CrackUrl(bad)) << bad;
  }
}

TEST(Url, RedirectTargetsResolveAgainstTheCurrentUrl) {
  const inet::CrackedUrl base{Scheme::Http, "h", "/a/b/c?q=/z", 8080};
  const struct {
    const char* location;
    Scheme scheme;
    const char* host;
    const char* object;
    uint16_t port;
  } kCases[] = {
      {"d", Scheme::Http, "h", "/a/b/d", 8080},
      {"../d?e f", Scheme::Http, "h", "/a/d?e%20f", 8080},
      {"/x", Scheme::Http, "h", "/x", 8080},
      {"//other/y", Scheme::Http, "other", "/y", 0},
      {"//h:9090/y", Scheme::Http, "h", "/y", 9090},
      {"http://h/y", Scheme::Http, "h", "/y", 0},
      {"http://h:9090/y", Scheme::Http, "h", "/y", 9090},
      {"https://other:9/z", Scheme::Https, "other", "/z", 9},
  };
  for (const auto& c : kCases) {
    const auto next = ResolveLocation(base, c.location);
    ASSERT_TRUE(next) << c.location;
    EXPECT_EQ(next->scheme, c.scheme) << c.location;
    EXPECT_EQ(next->host, c.host) << c.location;
    EXPECT_EQ(next->object, c.object) << c.location;
    EXPECT_EQ(next->port, c.port) << c.location;
  }
  EXPECT_FALSE(ResolveLocation(base, "http://h:99999/"));
  EXPECT_FALSE(ResolveLocation(base, "mailto:x@y"));
}

}  // namespace
