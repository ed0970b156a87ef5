// The screen model under any operations: the window stays on the screen, the
// cursor in the window, and the keys come out as they were queued.
#include <cstdint>
#include <deque>

#include "console_ops.h"
#include "fuzz_support.h"
#include "platform/console/screen_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvik::ScreenModel screen;
  torvik::fuzz::ConsoleOps ops(data, size);
  std::deque<std::uint8_t> keys;
  int bells = 0;
  std::uint8_t key = 0;
  auto put = [&](std::uint8_t byte) { bells += byte == torvik::kBell; };
  while (ops.Next(put, screen)) {
    if (ops.Special()) {
      // The special operation queues a key or reads one.
      if ((++key & 1) != 0) {
        screen.PushKey(key);
        keys.push_back(key);
      } else if (screen.KeyWaiting()) {
        FUZZ_CHECK(!keys.empty() && screen.ReadKeyByte() == keys.front());
        keys.pop_front();
      }
    }
    const torvik::TextWindow w = screen.Window();
    FUZZ_CHECK(1 <= w.left && w.left <= w.right && w.right <= torvik::kScreenColumns);
    FUZZ_CHECK(1 <= w.top && w.top <= w.bottom && w.bottom <= torvik::kScreenRows);
    FUZZ_CHECK(w.left <= screen.CursorColumn() && screen.CursorColumn() <= w.right);
    FUZZ_CHECK(w.top <= screen.CursorRow() && screen.CursorRow() <= w.bottom);
    FUZZ_CHECK(screen.KeysQueued() == keys.size());
  }
  FUZZ_CHECK(screen.Bells() == bells);
  return 0;
}
