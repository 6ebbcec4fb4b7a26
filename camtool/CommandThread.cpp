/*
 * Runs a command, then sets the finished flag before calling ended, so a woken owner finds
 * Finished true; destruction joins.
 */
#include "camtool/CommandThread.h"

#include <utility>

CommandThread::CommandThread(std::function<void()> command, std::function<void()> ended)
    : m_thread([this, command = std::move(command), ended = std::move(ended)] {
          command();
          m_finished.store(true);
          if (ended) {
              ended();
          }
      }) {}

CommandThread::~CommandThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}
