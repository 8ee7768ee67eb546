#include "http_date.h"

#include <gtest/gtest.h>
#include <zn_testing/oracle.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- Independent answers: Python's email.utils and GNU date -----------------

// Sends "kind<TAB>argument" requests to the Python oracle, one answer a line.
std::vector<std::string> AskPython(const std::vector<std::string>& requests) {
  auto answers = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " + HTTP_DATE_ORACLE, requests);
  EXPECT_EQ(answers.size(), requests.size());
  answers.resize(requests.size());
  return answers;
}

// The DATE Python gives for each HTTP date text; nothing when it finds none.
std::vector<std::optional<double>> PythonDates(const std::vector<std::string>& texts) {
  std::vector<std::string> requests;
  for (const auto& t : texts) requests.push_back("parse\t" + t);
  std::vector<std::optional<double>> dates;
  for (const auto& answer : AskPython(requests)) {
    if (answer == "invalid" || answer.empty())
      dates.push_back(std::nullopt);
    else
      dates.push_back(std::strtod(answer.c_str(), nullptr));
  }
  return dates;
}

double UnixSecondsAsDate(int64_t seconds) { return 25569.0 + static_cast<double>(seconds) / 86400.0; }

// Different roundings of the same time agree far closer than this (86 µs).
constexpr double kTolerance = 1e-9;

const std::vector<int64_t> kSampleTimes = {
    0,
    784111777,
    951782400 /* 2000-02-29 */,
    1709164800 /* 2024-02-29 */,
    2147483647,
    2147483648,
    1798761599,
    4102444800 /* 2100-01-01 */,
    253402300799 /* 9999-12-31 23:59:59 */,
    -2208988800 /* 1900-01-01 */,
    -1,
};

// ---- Parsing ---------------------------------------------------------------

TEST(ParseHttpDateTest, AgreesWithPythonOnStandardDates) {
  const std::vector<std::string> texts = {
      "Sun, 06 Nov 1994 08:49:37 GMT",   "Thu, 01 Jan 1970 00:00:00 GMT",
      "Mon, 01 Jan 1900 00:00:00 GMT",   "Wed, 28 Feb 1900 23:59:59 GMT",
      "Thu, 01 Mar 1900 00:00:00 GMT",   "Tue, 29 Feb 2000 12:00:00 GMT",
      "Thu, 29 Feb 2024 23:59:59 GMT",   "Tue, 19 Jan 2038 03:14:08 GMT",
      "Fri, 31 Dec 9999 23:59:59 GMT",   "Sat, 30 Dec 1899 00:00:00 GMT" /* before 1900: no date */,
      "Mon, 31 Jan 2022 10:00:00 +0900", "Wed, 30 Jun 2027 13:30:15 -0700",
      "Tue, 01 Jun 2021 09:08:07 GMT",   "Sat, 31 Jul 2021 18:05:00 GMT",
      "Fri, 13 Aug 2021 01:02:03 GMT",   "Thu, 30 Sep 2021 23:00:59 GMT",
      "Fri, 29 Oct 2021 00:59:00 GMT",   "Sun, 31 Oct 2021 22:22:22 GMT",
      "Mon, 22 Mar 2021 14:15:16 GMT",   "Thu, 15 Apr 2021 07:07:07 GMT",
      "Mon, 17 May 2021 11:11:11 GMT",
  };
  const auto expected = PythonDates(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // Our parser reads what follows the weekday's comma, as FindHttpDateField does.
    const DATE parsed = ParseHttpDate(texts[i].c_str() + texts[i].find(',') + 1);
    const double want = expected[i].value_or(0);
    EXPECT_NEAR(parsed, want, kTolerance);
    if (texts[i].find("1899") != std::string::npos) {
      EXPECT_EQ(parsed, 0);
    }
  }
}

// How the scan reads a text, against the standard date it means ("" = no date).
struct ScanCase {
  const char* text;
  const char* means;
};

const ScanCase kScanCases[] = {
    {" 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT"},
    {"6 Nov 1994 8:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},
    {"\t06\r\nNov\v1994\f08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},
    {"06Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},              // a format space may match nothing
    {"06 Nov 199408:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},              // %4d stops after four digits
    {"06 Nov 1994 08: 49:  37", "Sun, 06 Nov 1994 08:49:37 GMT"},          // %d skips white space
    {"06 Nov 1994 08:49:375 trailing", "Sun, 06 Nov 1994 08:49:37 GMT"},   // rest ignored
    {"+6 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},             // a sign counts in the width
    {"06 November 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},        // first three letters
    {"06 Nov 1994 08:49:37 +0900", "Sun, 06 Nov 1994 08:49:37 GMT"},       // zone ignored
    {"06 Novxxxxxxxxxxxx1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT"},  // 15-character token
    {"06 nov 1994 08:49:37", "Tue, 06 Dec 1994 08:49:37 GMT"},             // case-sensitive: December
    {"06 NOV 1994 08:49:37", "Tue, 06 Dec 1994 08:49:37 GMT"},
    {"06 No 1994 08:49:37", "Tue, 06 Dec 1994 08:49:37 GMT"},  // shorter than three letters
    {"06 11 1994 08:49:37", "Tue, 06 Dec 1994 08:49:37 GMT"},
    {"29 Feb 2000 00:00:00", "Tue, 29 Feb 2000 00:00:00 GMT"},
    {"01 Jan 1900 00:00:00", "Mon, 01 Jan 1900 00:00:00 GMT"},
    {"31 Dec 9999 23:59:59", "Fri, 31 Dec 9999 23:59:59 GMT"},
    // No date: a field missing or out of range.
    {"", ""},
    {"06 Nov 1994", ""},
    {"06 Nov 1994 08:49", ""},
    {"06 Nov 1994 08-49-37", ""},
    {"06 Nov 1994 08 :49:37", ""},              // no white space before a colon
    {"06 Nov 19941 08:49:37", ""},              // the fifth digit becomes the hour
    {"06 Novxxxxxxxxxxxxx 1994 08:49:37", ""},  // the 16th character is where the year should be
    {"123 Nov 1994 08:49:37", ""},
    {"31 Nov 2026 10:00:00", ""},
    {"29 Feb 2023 10:00:00", ""},
    {"29 Feb 1900 10:00:00", ""},
    {"00 Nov 1994 08:49:37", ""},
    {"-6 Nov 1994 08:49:37", ""},
    {"06 Nov 1994 24:00:00", ""},
    {"06 Nov 1994 25:00:00", ""},
    {"06 Nov 1994 08:60:00", ""},
    {"06 Nov 1994 08:49:60", ""},
    {"06 Nov 94 08:49:37", ""},  // a two-digit year is the year 94
    {"31 Dec 1899 23:59:59", ""},
    {"06 Nov -994 08:49:37", ""},
    {"Sun, 06 Nov 1994 08:49:37 GMT", ""},  // the weekday is not skipped here
};

TEST(ParseHttpDateTest, ScansLikeTheDateFormat) {
  std::vector<std::string> meanings;
  for (const auto& c : kScanCases)
    if (*c.means) meanings.push_back(c.means);
  const auto expected = PythonDates(meanings);
  size_t next = 0;
  for (const auto& c : kScanCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    if (*c.means) {
      ASSERT_TRUE(expected[next].has_value());
      EXPECT_NEAR(ParseHttpDate(c.text), *expected[next++], kTolerance);
    } else {
      EXPECT_EQ(ParseHttpDate(c.text), 0);
    }
  }
  EXPECT_EQ(ParseHttpDate(nullptr), 0);
}

// ---- Header blocks ---------------------------------------------------------

const char kNginxReply[] =
    "HTTP/1.1 200 OK\r\n"
    "Server: nginx/1.22.1\r\n"
    "Date: Thu, 17 Dec 2026 04:21:10 GMT\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Length: 18230\r\n"
    "Last-Modified: Mon, 02 Mar 2026 11:05:09 GMT\r\n"
    "Connection: keep-alive\r\n"
    "ETag: \"65e3080d-4736\"\r\n"
    "Expires: Fri, 18 Dec 2026 04:21:10 GMT\r\n"
    "Cache-Control: max-age=86400\r\n"
    "Accept-Ranges: bytes\r\n\r\n";

struct FieldCase {
  const char* block;
  const char* field;
  int result;
  const char* means;  // the date read; nullptr: out untouched; "": DATE 0
};

const FieldCase kFieldCases[] = {
    {kNginxReply, "Last-Modified:", 0, "Mon, 02 Mar 2026 11:05:09 GMT"},
    {kNginxReply, "Expires:", 0, "Fri, 18 Dec 2026 04:21:10 GMT"},
    {kNginxReply, "Date:", 0, "Thu, 17 Dec 2026 04:21:10 GMT"},
    {"HTTP/1.1 304 Not Modified\r\nServer: nginx\r\n\r\n", "Expires:", 1, nullptr},
    {"HTTP/1.1 200 OK\r\nlast-modified: Mon, 02 Mar 2026 11:05:09 GMT\r\n\r\n", "Last-Modified:", 1, nullptr},
    {"HTTP/1.1 200 OK\r\nX-Expires: Tue, 15 Nov 1994 08:12:31 GMT\r\n\r\n", "Expires:", 0,
     "Tue, 15 Nov 1994 08:12:31 GMT"},
    {"HTTP/1.1 200 OK\r\nExpires: 0\r\n\r\n", "Expires:", 1, nullptr},
    {"HTTP/1.1 200 OK\r\nExpires: -1\r\n\r\n", "Expires:", 1, nullptr},
    // The comma search crosses line ends, and what follows is no date.
    {"HTTP/1.1 200 OK\r\nExpires: 0\r\nCache-Control: no-cache, no-store\r\n\r\n", "Expires:", 0, ""},
    {"Expires: Sun, 06 Nov 1994 08:49:37 GMT\r\nExpires: Mon, 07 Nov 1994 08:49:37 GMT\r\n", "Expires:", 0,
     "Sun, 06 Nov 1994 08:49:37 GMT"},
    // An empty field name matches at the start: a bare date text.
    {"Sun, 06 Nov 1994 08:49:37 GMT", "", 0, "Sun, 06 Nov 1994 08:49:37 GMT"},
    {"06 Nov 1994 08:49:37", "", 1, nullptr},
    {"", "", 1, nullptr},
    // The two obsolete forms, read on the field's own line.
    {"HTTP/1.1 200 OK\r\nExpires: Thursday, 01-Jan-70 00:00:00 GMT\r\n\r\n", "Expires:", 0,
     "Thursday, 01-Jan-70 00:00:00 GMT"},
    {"Expires: Monday, 01-Jan-68 00:00:00 GMT\r\n", "Expires:", 0, "Monday, 01-Jan-68 00:00:00 GMT"},
    {"Expires: Friday,31-Dec-99 23:59:59 GMT\r\n", "Expires:", 0, "Friday, 31-Dec-99 23:59:59 GMT"},
    {"Last-Modified: Sun Nov  6 08:49:37 1994\r\nVary: a, b\r\n", "Last-Modified:", 0, "Sun Nov  6 08:49:37 1994"},
    {"Last-Modified: Sun Nov 6 08:49:37 1994", "Last-Modified:", 0, "Sun Nov  6 08:49:37 1994"},
    // Not a date in those forms either: the comma rule as before.
    {"Expires: Sunday, 31-Nov-94 08:49:37 GMT\r\n", "Expires:", 0, ""},
    {"Expires: Sunday, 06-Nvv-94 08:49:37 GMT\r\n", "Expires:", 0, ""},
    {"Expires: Sun Nov 31 08:49:37 1994\r\n", "Expires:", 1, nullptr},
    {"Expires: Sun Nov  6 08:49 1994\r\n", "Expires:", 1, nullptr},
};

TEST(FindHttpDateFieldTest, ReadsTheFieldAfterItsComma) {
  std::vector<std::string> meanings;
  for (const auto& c : kFieldCases)
    if (c.means && *c.means) meanings.push_back(c.means);
  const auto expected = PythonDates(meanings);
  size_t next = 0;
  for (const auto& c : kFieldCases) {
    SCOPED_TRACE(testing::Message() << c.field << " in \"" << c.block << '"');
    const std::string block = c.block;
    DATE out = -7.5;
    EXPECT_EQ(FindHttpDateField(reinterpret_cast<const BYTE*>(block.data()), block.size(), c.field, &out), c.result);
    if (!c.means)
      EXPECT_EQ(out, -7.5);
    else if (!*c.means)
      EXPECT_EQ(out, 0);
    else
      EXPECT_NEAR(out, *expected[next++], kTolerance);
  }
}

TEST(FindHttpDateFieldTest, SearchStopsAtTheSizeAndAtAZeroByte) {
  const std::string date = "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
  const DATE full = ParseHttpDate("06 Nov 1994 08:49:37");
  ASSERT_NE(full, 0);
  const auto* bytes = reinterpret_cast<const BYTE*>(date.data());
  DATE out = -7.5;
  EXPECT_EQ(FindHttpDateField(bytes, date.size(), "Last-Modified:", &out), 0);
  EXPECT_EQ(out, full);

  out = -7.5;
  EXPECT_EQ(FindHttpDateField(bytes, 10, "Last-Modified:", &out), 1);  // field cut by the size
  EXPECT_EQ(FindHttpDateField(bytes, 18, "Last-Modified:", &out), 1);  // comma cut by the size
  EXPECT_EQ(out, -7.5);
  EXPECT_EQ(FindHttpDateField(bytes, 30, "Last-Modified:", &out), 0);  // date cut by the size
  EXPECT_EQ(out, 0);

  const std::string hidden = std::string("Server: x\r\n\0", 12) + date;
  out = -7.5;
  EXPECT_EQ(FindHttpDateField(reinterpret_cast<const BYTE*>(hidden.data()), hidden.size(), "Last-Modified:", &out), 1);
  EXPECT_EQ(out, -7.5);
  std::string truncatedDate = date;
  truncatedDate[30] = '\0';
  EXPECT_EQ(FindHttpDateField(reinterpret_cast<const BYTE*>(truncatedDate.data()), truncatedDate.size(),
                              "Last-Modified:", &out),
            0);
  EXPECT_EQ(out, 0);

  out = -7.5;
  EXPECT_EQ(FindHttpDateField(nullptr, 0, "", &out), 1);
  EXPECT_EQ(FindHttpDateField(nullptr, 5, "", &out), 1);
  EXPECT_EQ(FindHttpDateField(bytes, date.size(), nullptr, &out), 1);
  EXPECT_EQ(FindHttpDateField(bytes, date.size(), "Last-Modified:", nullptr), 1);
  EXPECT_EQ(out, -7.5);
}

// Header blocks as a Python HTTP server writes them, and dates GNU date
// formats, read back to the Unix time they were made from.
TEST(FindHttpDateFieldTest, ReadsDatesWrittenByPythonServersAndGnuDate) {
  std::vector<std::string> requests;
  for (int64_t t : kSampleTimes) requests.push_back("format\t" + std::to_string(t));
  const auto serverDates = AskPython(requests);
  for (size_t i = 0; i < kSampleTimes.size(); ++i) {
    const int64_t t = kSampleTimes[i];
    const std::string gnuDate =
        zn_testing::RunCommand("LC_ALL=C date -u -d @" + std::to_string(t) + " '+%a, %d %b %Y %H:%M:%S GMT'");
    const std::string blocks[] = {
        "HTTP/1.0 200 OK\r\nServer: SimpleHTTP/0.6 Python/3\r\nDate: " + serverDates[i] +
            "\r\nContent-type: text/xml\r\nContent-Length: 512\r\nLast-Modified: " + serverDates[i] + "\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: " + gnuDate.substr(0, gnuDate.find('\n')) + "\r\n\r\n",
    };
    for (const auto& block : blocks) {
      SCOPED_TRACE(block);
      DATE out = -7.5;
      ASSERT_EQ(FindHttpDateField(reinterpret_cast<const BYTE*>(block.data()), block.size(), "Last-Modified:", &out),
                0);
      EXPECT_NEAR(out, UnixSecondsAsDate(t), kTolerance);
    }
  }
}

// Every sample time in the three forms HTTP allows, as Python writes them,
// read back as Python's parsedate_to_datetime reads the same text (for the
// RFC 850 form, whose two-digit year keeps only the century's years).
TEST(FindHttpDateFieldTest, ReadsAllThreeFormsLikePython) {
  std::vector<std::string> requests;
  for (int64_t t : kSampleTimes) requests.push_back("forms\t" + std::to_string(t));
  std::vector<std::string> texts;
  for (const auto& line : AskPython(requests)) {
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      texts.push_back(line.substr(start, tab - start));
    texts.push_back(line.substr(start));
  }
  ASSERT_EQ(texts.size(), 3 * kSampleTimes.size());
  const auto expected = PythonDates(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_TRUE(expected[i].has_value());
    const std::string block = "HTTP/1.1 200 OK\r\nExpires: " + texts[i] + "\r\nVary: a, b\r\n\r\n";
    DATE out = -7.5;
    EXPECT_EQ(FindHttpDateField(reinterpret_cast<const BYTE*>(block.data()), block.size(), "Expires:", &out), 0);
    EXPECT_NEAR(out, *expected[i], kTolerance);
  }
}

// ---- The current time ------------------------------------------------------

class GmtNowTest : public testing::Test {
 protected:
  void TearDown() override { SetUtcClockForTesting(nullptr); }
  static int64_t clockValue;
  static int64_t FixedClock() { return clockValue; }
};
int64_t GmtNowTest::clockValue = 0;

TEST_F(GmtNowTest, EqualsTheParsedTextOfTheSameSecondExactly) {
  SetUtcClockForTesting(&FixedClock);
  clockValue = 784111777;
  EXPECT_EQ(GetGmtNowDate(), ParseHttpDate("06 Nov 1994 08:49:37 GMT"));  // bit for bit
  for (int64_t t : kSampleTimes) {
    clockValue = t;
    SCOPED_TRACE(t);
    EXPECT_NEAR(GetGmtNowDate(), UnixSecondsAsDate(t), kTolerance);
  }
}

TEST_F(GmtNowTest, TimesOutsideTheDateRangeGiveZero) {
  SetUtcClockForTesting(&FixedClock);
  for (int64_t t : {int64_t{-2208988801}, int64_t{253402300800}, INT64_MAX, INT64_MIN}) {
    clockValue = t;
    EXPECT_EQ(GetGmtNowDate(), 0) << t;
  }
}

TEST_F(GmtNowTest, SystemClockGivesWholeSecondsOfNow) {
  const int64_t before = time(nullptr);
  const DATE now = GetGmtNowDate();
  const int64_t after = time(nullptr);
  EXPECT_GE(now, UnixSecondsAsDate(before) - kTolerance);
  EXPECT_LE(now, UnixSecondsAsDate(after) + kTolerance);
  const double seconds = (now - 25569.0) * 86400.0;
  EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
}

}  // namespace
