// block_writer.cpp - one writer thread, one block in hand at a time.
#include "programs/screens/block_writer.h"

#include <system_error>

#include "platform/regular_file.h"

namespace torvik {

// Passes blocks from a caller to a background thread through one slot, pending_, which stays
// occupied until the block's write ends. Write waits for the slot to empty, and Run writes with
// the mutex released. Finish and the destructor go through Stop, which joins the thread, so the
// final bytes follow every earlier block.
BlockWriter::~BlockWriter() { Stop(); }

void BlockWriter::Write(const char* bytes, std::size_t count) {
  if (!threadTried_) {
    threadTried_ = true;
    try {
      thread_ = std::thread(&BlockWriter::Run, this);
    } catch (const std::system_error&) {
      // No thread to be had: every block is written here instead.
    }
  }
  if (!thread_.joinable()) {
    if (!failed_ && !WriteFully(fd_, bytes, count)) failed_ = true;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  pending_ = bytes;
  pendingCount_ = count;
  changed_.notify_all();
}

bool BlockWriter::Finish(const char* bytes, std::size_t count) {
  Stop();
  if (!failed_ && !WriteFully(fd_, bytes, count)) failed_ = true;
  return !failed_;
}

bool BlockWriter::Failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void BlockWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    // Tested instead of stopping_, so a block handed over just before Stop is still dealt with
    // before the thread ends.
    if (pending_ == nullptr) return;
    const char* bytes = pending_;
    std::size_t count = pendingCount_;
    bool skip = failed_;
    lock.unlock();
    bool written = skip || WriteFully(fd_, bytes, count);
    lock.lock();
    if (!written) failed_ = true;
    // Emptied only after the write, because the caller may reuse the block's memory from then on.
    pending_ = nullptr;
    changed_.notify_all();
  }
}

void BlockWriter::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

}  // namespace torvik
