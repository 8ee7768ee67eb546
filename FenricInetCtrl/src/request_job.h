// One GET or HEAD from a request record: connect, send, check the reply and
// fetch what it carries, stopping at the first failure with its code.
#pragma once

#include "request_record.h"

#include <base/types.h>
#include <inet/inet.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fenric_inet {

// A step's result: nullopt to go on, else the code the request fails with.
using StepResult = std::optional<LONG>;

// Codes of failures that are not the HTTP client's.
inline constexpr LONG kPreparationFailed = 0;  // also: a memory block could not be made
inline constexpr LONG kHeaderCopyFailed = 100;
// A reply larger than one disk cache entry can hold.
inline constexpr LONG kReplyTooLarge = static_cast<LONG>(inet::ERROR_HTTP_INVALID_SERVER_RESPONSE);

// The largest body a reply with this header block may have: what one disk
// cache entry can hold besides its header, the longest key and the block.
uint64_t MaxBodySize(size_t header_size);

class RequestJob {
 public:
  explicit RequestJob(RequestRecord record) : record_(std::move(record)) {}
  virtual ~RequestJob() = default;
  RequestJob(const RequestJob&) = delete;
  RequestJob& operator=(const RequestJob&) = delete;

  StepResult Run();
  const std::string& header() const { return header_; }
  const std::string& body() const { return body_; }

 protected:
  virtual std::string_view Verb() const = 0;
  virtual StepResult Check() = 0;
  virtual StepResult Fetch() = 0;

  StepResult Connect();
  StepResult Send();
  StepResult ReadHeader();
  StepResult CopyHeader() const;
  // One piece of the body; failed reads are tried again, and the 52nd
  // failed read of the transfer ends it with the client's code.
  StepResult ReadPiece(char* buffer, size_t size, size_t* read);

  RequestRecord record_;
  std::unique_ptr<inet::Internet> internet_;
  std::unique_ptr<inet::Connection> connection_;
  std::unique_ptr<inet::Request> request_;
  std::string header_;
  std::string body_;
  int failed_reads_ = 0;
};

// GET: the status must be 200; the body is read as its Content-Length says,
// or to the end without one.
class GetJob : public RequestJob {
 public:
  using RequestJob::RequestJob;

 protected:
  std::string_view Verb() const override { return "GET"; }
  StepResult Check() override;
  StepResult Fetch() override;

 private:
  // Reads and drops the body of a refused reply, at most what a body may hold.
  void Drain();
  std::optional<uint64_t> content_length_;
};

// HEAD: any status is answered with its header block.
class HeadJob : public RequestJob {
 public:
  using RequestJob::RequestJob;

 protected:
  std::string_view Verb() const override { return "HEAD"; }
  StepResult Check() override { return ReadHeader(); }
  StepResult Fetch() override { return CopyHeader(); }
};

}  // namespace fenric_inet
