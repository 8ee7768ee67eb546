// The login service stand-in (run_server.py) for C++ tests: started over TLS
// on loopback with a test CA made by openssl, stopped by the destructor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace inet_testing {
class ChildProcess;
struct TestCertificates;
}  // namespace inet_testing

namespace zn_testing {

class LoginService {
 public:
  // Writes the CA, the server's certificate and key, `config` (the JSON of
  // the accounts, see the stand-in's README) and the request log into
  // `folder`, then starts the service.
  LoginService(const std::filesystem::path& folder, const std::string& config);
  ~LoginService();
  LoginService(const LoginService&) = delete;
  LoginService& operator=(const LoginService&) = delete;

  uint16_t port() const { return port_; }
  // "localhost:PORT", the name the certificate is made out to.
  std::string server_name() const;
  // The CA that signed the certificate, for the client's trust.
  std::filesystem::path ca() const;
  // One JSON line per request so far, in order, as the stand-in logs them.
  std::vector<std::string> Requests() const;
  // The line a request for `target` with the agent "AuthCom" and no cookie
  // is logged as.
  std::string LoggedAs(const std::string& target) const;

 private:
  std::filesystem::path log_;
  std::unique_ptr<inet_testing::TestCertificates> certificates_;
  std::unique_ptr<inet_testing::ChildProcess> process_;
  uint16_t port_ = 0;
};

}  // namespace zn_testing
