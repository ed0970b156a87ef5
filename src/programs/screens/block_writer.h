// block_writer.h - whole blocks written to a file on a thread of their own.
//
// While the kernel copies one block into the file, the converter makes the
// next: the two take about as long as each other, so a conversion then costs
// about the time of the longer instead of the sum. Write() hands a block over
// and returns at once; the block is the writer's until the next Write() or
// Finish() returns. The thread starts with the first block, so a small file
// (written by Finish() alone) never starts one, and if no thread can be
// started the block is written before Write() returns. After a failed write
// the blocks that follow are dropped; Finish() reports the failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace torvik {

class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd) {}
  ~BlockWriter();  // waits for a block still being written
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void Write(const char* bytes, std::size_t count);
  // Writes `count` last bytes itself once every block is written; false
  // when any write failed.
  bool Finish(const char* bytes, std::size_t count);
  // True once a write has failed; the blocks handed over since are dropped.
  bool Failed();

 private:
  void Run();   // the thread: writes each block handed over
  void Stop();  // waits for the last block and ends the thread

  int fd_;
  std::thread thread_;
  bool threadTried_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* pending_ = nullptr;  // the block handed over and not yet written
  std::size_t pendingCount_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
};

}  // namespace torvik
