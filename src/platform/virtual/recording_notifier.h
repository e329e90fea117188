// A Notifier that shows nothing and records the texts it was asked to show.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/notifier.h"

namespace tarvik {

class RecordingNotifier : public Notifier {
  public:
    void show(const std::string& text) override;

    std::vector<std::string> shown() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> shown_;
};

}  // namespace tarvik
