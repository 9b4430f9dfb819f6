// A message-box service for tests: records every box and answers as told.
#pragma once

#include <string>
#include <vector>

#include "window/WindowSystem.h"

namespace tempul::test {

struct RecordedBox {
  std::string title;
  std::string text;
  uint32_t style;
  bool operator==(const RecordedBox&) const = default;
};

class RecordingMessageBoxes : public MessageBoxService {
 public:
  // Installs itself as the service in use for its lifetime.
  RecordingMessageBoxes();
  ~RecordingMessageBoxes() override;

  int Show(const std::string& title, const std::string& text, uint32_t style) override;

  std::vector<RecordedBox> boxes;
  int answer = MBID_OK;  // returned for every box
};

}  // namespace tempul::test
