#include "RecordingMessageBoxes.h"

namespace tempul::test {

RecordingMessageBoxes::RecordingMessageBoxes() { SetMessageBoxService(this); }
RecordingMessageBoxes::~RecordingMessageBoxes() { SetMessageBoxService(nullptr); }

int RecordingMessageBoxes::Show(const std::string& title, const std::string& text,
                                uint32_t style) {
  boxes.push_back({title, text, style});
  return answer;
}

}  // namespace tempul::test
