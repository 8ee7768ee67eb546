/*
 * Runs a table of proxy lists through ProxyFor and compares the proxy text it picks for a scheme
 * and port.
 */
#include <inet/proxy_list.h>

#include <gtest/gtest.h>

namespace {

using inet::Scheme;

// With "ftp=f u;v" and Https no entry names the scheme, so the first unnamed one, u, is taken and
// gets the port 8000. A port of 0 falls back to 80 or 443 by scheme.
TEST(ProxyList, TheSchemesEntryElseTheFirstUnnamedWithAPortAlways) {
  const struct {
    const char* list;
    Scheme scheme;
    uint16_t port;
    const char* proxy;
  } kCases[] = {
      {"p:8080", Scheme::Http, 3128, "p:8080"},
      {"p", Scheme::Http, 3128, "p:3128"},
      {"p", Scheme::Http, 0, "p:80"},
      {"p", Scheme::Https, 0, "p:443"},
      {"https=s http=h:81;u", Scheme::Http, 0, "h:81"},
      {"https=s http=h:81;u", Scheme::Https, 0, "s:443"},
      {"ftp=f u;v", Scheme::Https, 8000, "u:8000"},
      {"[::1]", Scheme::Http, 0, "[::1]:80"},
      {"[::1]:9", Scheme::Http, 0, "[::1]:9"},
      {"http://p", Scheme::Http, 0, "http://p:80"},
      {"http=", Scheme::Http, 0, ""},
      {"", Scheme::Http, 0, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(inet::ProxyFor(c.list, c.scheme, c.port), c.proxy) << c.list;
}

}  // namespace
