// The print-queue printer target: the bytes of one printout are collected and handed to the
// print system as one raw job when the printout ends (the port is flushed or initialised,
// or LPT1 has been idle a moment), never through a shell command.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pc/lpt.h"

namespace vz::host {

// The print system behind a queue; CupsQueueService is the real one.
class PrintQueueService {
 public:
  virtual ~PrintQueueService() = default;
  // Whether the queue exists and takes jobs; error says why not.
  virtual bool Available(const std::string& queue, std::string& error) = 0;
  // Submits bytes as one raw job; false and error when the job was not accepted.
  virtual bool Submit(const std::string& queue, const std::string& title, const std::string& bytes,
                      std::string& error) = 0;
};

// A queue of the system's print service (libcups), reached through its default server.
std::unique_ptr<PrintQueueService> CupsQueueService();

class QueuePrinter : public pc::PrinterDevice {
 public:
  // idle: how long LPT1 stays quiet before the collected bytes go as a job.
  QueuePrinter(std::string queue, std::unique_ptr<PrintQueueService> service,
               std::chrono::milliseconds idle = std::chrono::seconds(3));
  // Submits what is still collected.
  ~QueuePrinter() override;
  QueuePrinter(const QueuePrinter&) = delete;
  QueuePrinter& operator=(const QueuePrinter&) = delete;

  // Ready while the queue is available; a job the service refused shows once as an I/O error.
  uint8_t Status() override;
  // The printer is reset: the printout so far is complete.
  void Initialise() override { Flush(); }
  bool Write(std::string_view bytes) override;
  void Flush() override;
  std::string Reason() override;
  std::string Describe() const override { return "queue:" + queue_; }

 private:
  void IdleLoop();
  // Takes the collected bytes out under the lock and submits them (jobs keep their order).
  void SubmitCollected();

  const std::string queue_;
  std::unique_ptr<PrintQueueService> service_;
  const std::chrono::milliseconds idle_;

  std::mutex submit_mutex_;  // one job at a time, in order
  std::mutex mutex_;         // guards everything below
  std::condition_variable wake_;
  std::string collected_;
  std::chrono::steady_clock::time_point last_write_;
  bool stopping_ = false;
  std::string job_error_;    // a refused job, reported at the next status read
  std::string queue_error_;  // why the queue is not available
  bool available_ = false;
  std::chrono::steady_clock::time_point checked_at_;
  bool checked_ = false;
  std::thread idle_thread_;
};

}  // namespace vz::host
