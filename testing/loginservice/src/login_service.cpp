/*
 * Runs a Python server as a child process and reads back the requests it logged. The constructor
 * lays out the files that the command line names before it launches the child, whose first line
 * gives the port. server_name() and LoggedAs() build on that port, while Requests() reads the log
 * from disk afresh on each call.
 */
#include <zn_login_service/login_service.h>

#include <fstream>
#include <stdexcept>

#include "servers.h"

namespace zn_testing {
namespace {

std::string Script() { return std::string(ZN_LOGIN_SERVICE_DIR) + "/run_server.py"; }

}  // namespace

LoginService::LoginService(const std::filesystem::path& folder, const std::string& config)
    : log_(folder / "requests.log") {
  std::filesystem::create_directories(folder);
  // Lines left by an earlier service in the same folder would otherwise turn up in Requests().
  std::filesystem::remove(log_);
  certificates_ = std::make_unique<inet_testing::TestCertificates>(folder);
  const auto config_file = folder / "accounts.json";
  std::ofstream(config_file) << config;
  process_ = std::make_unique<inet_testing::ChildProcess>(
      std::vector<std::string>{ZN_PYTHON, Script(), "--config", config_file.string(), "--cert",
                               certificates_->certificate.string(), "--key", certificates_->key.string(), "--log",
                               log_.string()},
      true);
  const std::string& first = process_->first_line();
  // This is a prefix test: "port 8443" passes and substr(5) leaves "8443", while other text ends
  // up in the exception.
  if (first.rfind("port ", 0) != 0) throw std::runtime_error("the login service did not start: " + first);
  port_ = static_cast<uint16_t>(std::stoi(first.substr(5)));
}

// Defined here because deleting the two held objects needs their full types, which the header only
// declares.
LoginService::~LoginService() = default;

std::string LoginService::server_name() const { return "localhost:" + std::to_string(port_); }

std::filesystem::path LoginService::ca() const { return certificates_->ca; }

std::vector<std::string> LoginService::Requests() const {
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LoginService::LoggedAs(const std::string& target) const {
  return R"({"cookie": null, "host": ")" + server_name() + R"(", "target": ")" + target +
         R"(", "user_agent": "AuthCom"})";
}

}  // namespace zn_testing
