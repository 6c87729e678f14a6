#include "host/printer_queue.h"

#include <cups/cups.h>

namespace vz::host {

namespace {

using namespace pc::lpt_status;
using Clock = std::chrono::steady_clock;

// The queue's availability is asked again at most this often; the print loop reads the
// status before every line.
constexpr auto kRecheck = std::chrono::seconds(2);
constexpr char kJobTitle[] = "VuzOror II printout";

class CupsService : public PrintQueueService {
 public:
  bool Available(const std::string& queue, std::string& error) override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (dest == nullptr) {
      error = "print queue " + queue + " not found (" + cupsLastErrorString() + ")";
      return false;
    }
    cupsFreeDests(1, dest);
    return true;
  }

  bool Submit(const std::string& queue, const std::string& title, const std::string& bytes,
              std::string& error) override {
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (job == 0) {
      error = "print queue " + queue + ": " + cupsLastErrorString();
      return false;
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(),
                                CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    ok = ok && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) ==
                   HTTP_STATUS_CONTINUE;
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK;
    if (!ok || !finished) {
      error = "print queue " + queue + ": " + cupsLastErrorString();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<PrintQueueService> CupsQueueService() {
  return std::make_unique<CupsService>();
}

QueuePrinter::QueuePrinter(std::string queue, std::unique_ptr<PrintQueueService> service,
                           std::chrono::milliseconds idle)
    : queue_(std::move(queue)), service_(std::move(service)), idle_(idle) {
  idle_thread_ = std::thread([this] { IdleLoop(); });
}

QueuePrinter::~QueuePrinter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  idle_thread_.join();
  SubmitCollected();
}

void QueuePrinter::IdleLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (collected_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto due = last_write_ + idle_;
    if (Clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    lock.unlock();
    SubmitCollected();
    lock.lock();
  }
}

void QueuePrinter::SubmitCollected() {
  std::lock_guard submit(submit_mutex_);
  std::string job;
  {
    std::lock_guard lock(mutex_);
    job.swap(collected_);
  }
  if (job.empty()) return;
  std::string error;
  if (!service_->Submit(queue_, kJobTitle, job, error)) {
    std::lock_guard lock(mutex_);
    job_error_ = error;
  }
}

uint8_t QueuePrinter::Status() {
  std::unique_lock lock(mutex_);
  if (!job_error_.empty()) {
    // Shown once through the alert; the next printout tries again.
    queue_error_ = job_error_;
    job_error_.clear();
    checked_ = false;
    return kIoError;
  }
  const auto now = Clock::now();
  if (!checked_ || (!available_ && now - checked_at_ >= kRecheck)) {
    lock.unlock();
    std::string error;
    const bool available = service_->Available(queue_, error);
    lock.lock();
    available_ = available;
    queue_error_ = available ? std::string() : error;
    checked_ = true;
    checked_at_ = now;
  }
  return available_ ? kReady : static_cast<uint8_t>(kIoError | kSelected);
}

bool QueuePrinter::Write(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    collected_.append(bytes);
    last_write_ = Clock::now();
  }
  wake_.notify_all();
  return true;
}

void QueuePrinter::Flush() {
  SubmitCollected();
}

std::string QueuePrinter::Reason() {
  std::lock_guard lock(mutex_);
  return queue_error_;
}

}  // namespace vz::host
