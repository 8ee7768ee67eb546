/*
 * Carries out one HTTP exchange in four steps whose order matters: Connect makes the connection
 * that Send opens the request on, and Check reads from that request the header and length that
 * Fetch relies on. Run stops at the first step that returns a code. The GET and HEAD classes
 * supply the verb and the last two steps. What a GET may keep is limited by the size of its
 * header, and failed reads are counted over the whole job.
 */
#include "request_job.h"

#include <cache_layout.h>
#include <kernel/error.h>

#include <algorithm>

namespace fenric_inet {
namespace {

constexpr int kMaxFailedReads = 52;
constexpr DWORD kStatusOk = 200;

// Must be called straight after the failed call, before another call replaces the thread's last
// error.
LONG LastError() { return static_cast<LONG>(GetLastError()); }

}  // namespace

uint64_t MaxBodySize(size_t header_size) {
  constexpr uint64_t kRoom = cache::kMaxRecordSize - cache::kEntryHeaderSize - cache::kMaxKeyLength;
  // The test keeps the unsigned subtraction from wrapping round: a header that fills the room
  // leaves 0 for the body, not a huge number.
  return header_size < kRoom ? kRoom - header_size : 0;
}

StepResult RequestJob::Run() {
  // Check and Fetch are virtual, so calling them through these pointers reaches the derived class.
  for (auto step : {&RequestJob::Connect, &RequestJob::Send, &RequestJob::Check, &RequestJob::Fetch}) {
    if (StepResult failure = (this->*step)()) return failure;
  }
  return std::nullopt;
}

StepResult RequestJob::Connect() {
  if (!inet::InternetGetConnectedState()) return static_cast<LONG>(inet::ERROR_INTERNET_CANNOT_CONNECT);
  internet_ = inet::Internet::Open(record_.internet);
  if (!internet_) return LastError();
  // The port comes from the settings, not from the URL.
  connection_ = internet_->Connect(record_.url.scheme, record_.url.host, record_.server_port, record_.user_name,
                                   record_.password);
  return std::nullopt;
}

StepResult RequestJob::Send() {
  request_ = connection_->OpenRequest(Verb(), record_.url.object);
  if (!request_ || !request_->Send()) return LastError();
  return std::nullopt;
}

StepResult RequestJob::ReadHeader() {
  if (!request_->QueryRawHeaders(&header_)) return LastError();
  return std::nullopt;
}

StepResult RequestJob::CopyHeader() const {
  if (header_.empty()) return kHeaderCopyFailed;
  return std::nullopt;
}

StepResult RequestJob::ReadPiece(char* buffer, size_t size, size_t* read) {
  // A failed read is tried again into the same place. A read of 0 bytes is a success and means the
  // body has ended.
  while (!request_->Read(buffer, std::min(size, inet::kMaxReadSize), read)) {
    if (++failed_reads_ >= kMaxFailedReads) return LastError();
  }
  return std::nullopt;
}

StepResult GetJob::Check() {
  DWORD status = 0;
  if (!request_->QueryStatusCode(&status)) return LastError();
  if (status != kStatusOk) {
    // The body is read off before the status is returned, and a failure while doing so does not
    // replace the status.
    Drain();
    return static_cast<LONG>(status);
  }
  uint64_t length = 0;
  // Without a usable length the member stays empty, and Fetch reads until the end instead.
  if (request_->QueryContentLength(&length)) content_length_ = length;
  return ReadHeader();
}

void GetJob::Drain() {
  std::string ignored;
  request_->QueryRawHeaders(&ignored);
  const uint64_t limit = MaxBodySize(ignored.size());
  char buffer[inet::kMaxReadSize];
  uint64_t drained = 0;
  // n starts at 1 only to enter the loop. The limit is tested between reads, so the last piece may
  // go past it.
  for (size_t n = 1; n > 0 && drained <= limit;) {
    if (ReadPiece(buffer, sizeof buffer, &n)) return;  // the status is the answer all the same
    drained += n;
  }
}

StepResult GetJob::Fetch() {
  const uint64_t limit = MaxBodySize(header_.size());
  if (content_length_) {
    // Tested before the resize, so an oversized announced length allocates nothing.
    if (*content_length_ > limit) return kReplyTooLarge;
    body_.resize(*content_length_);
    for (size_t done = 0, n = 0; done < body_.size(); done += n) {
      if (StepResult failure = ReadPiece(body_.data() + done, body_.size() - done, &n)) return failure;
      // The body ended before its announced length.
      if (n == 0) return static_cast<LONG>(inet::ERROR_INTERNET_CONNECTION_ABORTED);
    }
  } else {
    char buffer[inet::kMaxReadSize];
    for (size_t n = 1; n > 0;) {
      if (StepResult failure = ReadPiece(buffer, sizeof buffer, &n)) return failure;
      // Tested before the append, so body_ never grows past the limit even when no length was
      // announced.
      if (body_.size() + n > limit) return kReplyTooLarge;
      body_.append(buffer, n);
    }
  }
  return CopyHeader();
}

}  // namespace fenric_inet
