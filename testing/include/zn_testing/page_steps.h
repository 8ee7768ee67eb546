// Step scripts for tests of the installed function pages: a script added to
// the end of a page uses the page as a user does (fields, buttons, list
// items) and reports what the page showed through the frame's Navigate, one
// line per item.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zn_testing {

// The whole step script around `steps`, which have at hand $(id) for an
// element, status() for the status line's text, choose(id, value) to pick
// in a list, and `report`, whose items come back as the lines of the text
// the page gives Navigate at the end (an exception as "error: ...").
inline std::string PageSteps(const std::string& steps) {
  return R"js((function () {
  function $(id) { return document.getElementById(id); }
  function status() { return $('status').textContent; }
  function choose(id, value) { $(id).value = value; $(id).dispatchEvent(new Event('change')); }
  var report = [];
  try {
)js" + steps +
         R"js(
  } catch (e) {
    report.push('error: ' + e.message);
  }
  external.ApplicationCmdPtr.Navigate(report.join('\n'));
})();
)js";
}

// The lines of a report.
inline std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zn_testing
