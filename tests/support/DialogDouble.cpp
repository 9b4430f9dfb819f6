#include "DialogDouble.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/DialogTable.h"
#include "resources/DialogIds.h"

namespace tempul::test {

std::optional<int32_t> ControlState::Colour(int row, int column) const {
  return colours.at(static_cast<std::size_t>((row - 1) * columns + (column - 1)));
}

DialogDouble::DialogDouble(int dialog_id)
    : template_(nullptr), procedure_(nullptr) {
  const DialogResource* dialog = FindDialog(dialog_id);
  if (!dialog) {
    ADD_FAILURE() << "no dialog " << dialog_id;
    return;
  }
  template_ = &dialog->layout;
  procedure_ = dialog->procedure;
  for (std::size_t i = 0; i < template_->control_count; ++i) {
    const ControlTemplate& t = template_->controls[i];
    if (t.id == kNoId) continue;
    ControlState c;
    c.kind = t.kind;
    c.text = t.text;
    if (t.kind == ControlKind::ValueSet) {
      c.rows = t.rows;
      c.columns = t.columns;
      c.colours.resize(static_cast<std::size_t>(t.rows * t.columns));
    }
    controls_[t.id] = c;
  }
}

void DialogDouble::Deliver(DialogMessage message, int param) {
  if (closed_ || !procedure_) return;
  procedure_(*this, message, param);
  // Posted messages follow once the message has been handled.
  while (!posted_.empty() && !closed_) {
    const int posted = posted_.front();
    posted_.erase(posted_.begin());
    procedure_(*this, DialogMessage::User, posted);
  }
}

void DialogDouble::Open() {
  ASSERT_FALSE(opened_) << "opened twice";
  opened_ = true;
  Deliver(DialogMessage::InitDialog, 0);
}

void DialogDouble::Press(int id) {
  ControlState* c = FindKind(id, "Press", {ControlKind::PushButton});
  if (!c) return;
  ASSERT_TRUE(c->enabled) << "button " << id << " is disabled";
  Deliver(DialogMessage::Command, id);
}

void DialogDouble::Escape() { Deliver(DialogMessage::Command, DID_CANCEL); }

void DialogDouble::Click(int id) {
  ControlState* c = FindKind(id, "Click", {ControlKind::AutoCheckBox, ControlKind::CheckBox});
  if (!c) return;
  ASSERT_TRUE(c->enabled) << "check box " << id << " is disabled";
  if (c->kind == ControlKind::AutoCheckBox) c->check = c->check ? 0 : 1;
  ++c->notifications;
  Deliver(DialogMessage::Control, id);
}

void DialogDouble::Type(int id, const std::string& text) {
  ControlState* c = FindKind(id, "Type", {ControlKind::EntryField});
  if (!c) return;
  ASSERT_TRUE(c->enabled) << "field " << id << " is disabled";
  c->text = text;
  ++c->notifications;
  Deliver(DialogMessage::Control, id);
}

void DialogDouble::SpinTo(int id, int32_t value) {
  ControlState* c = FindKind(id, "SpinTo", {ControlKind::SpinButton});
  if (!c) return;
  ASSERT_TRUE(c->enabled) << "spin button " << id << " is disabled";
  c->value = std::clamp(value, c->lower, c->upper);
  ++c->notifications;
  Deliver(DialogMessage::Control, id);
}

void DialogDouble::Advance(unsigned ms) {
  const uint64_t end = now_ms_ + ms;
  while (!closed_) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due_ms <= end && (next == timers_.end() || it->second.due_ms < next->second.due_ms))
        next = it;
    if (next == timers_.end()) break;
    now_ms_ = next->second.due_ms;
    next->second.due_ms += next->second.period_ms;
    ++timer_messages_;
    Deliver(DialogMessage::Timer, next->first);
  }
  now_ms_ = end;
}

const ControlState& DialogDouble::operator[](int id) const {
  static const ControlState kMissing;
  const auto it = controls_.find(id);
  if (it == controls_.end()) {
    ADD_FAILURE() << "no control " << id;
    return kMissing;
  }
  return it->second;
}

ControlState* DialogDouble::Find(int id, const char* operation) {
  if (closed_) {
    ADD_FAILURE() << operation << "(" << id << ") after the dialog closed";
    return nullptr;
  }
  const auto it = controls_.find(id);
  if (it == controls_.end()) {
    ADD_FAILURE() << operation << ": no control " << id;
    return nullptr;
  }
  return &it->second;
}

ControlState* DialogDouble::FindKind(int id, const char* operation,
                                     std::initializer_list<ControlKind> kinds) {
  ControlState* c = Find(id, operation);
  if (c && std::find(kinds.begin(), kinds.end(), c->kind) == kinds.end()) {
    ADD_FAILURE() << operation << ": control " << id << " is of another kind";
    return nullptr;
  }
  return c;
}

int DialogDouble::CellIndex(const ControlState& c, int id, int row, int column) {
  if (row < 1 || row > c.rows || column < 1 || column > c.columns) {
    ADD_FAILURE() << "value set " << id << " has no cell " << row << "," << column;
    return -1;
  }
  return (row - 1) * c.columns + (column - 1);
}

void DialogDouble::SetText(int id, const std::string& text) {
  ControlState* c = Find(id, "SetText");
  if (!c) return;
  c->text = text;
  // An entry field reports every change of its text.
  if (c->kind == ControlKind::EntryField) {
    ++c->notifications;
    procedure_(*this, DialogMessage::Control, id);
  }
}

std::string DialogDouble::Text(int id) {
  ControlState* c = Find(id, "Text");
  return c ? c->text : std::string();
}

void DialogDouble::Enable(int id, bool enabled) {
  if (ControlState* c = Find(id, "Enable")) c->enabled = enabled;
}

void DialogDouble::SetCheck(int id, uint16_t state) {
  if (ControlState* c =
          FindKind(id, "SetCheck", {ControlKind::AutoCheckBox, ControlKind::CheckBox}))
    c->check = state;
}

int DialogDouble::QueryCheck(int id) {
  ControlState* c = FindKind(id, "QueryCheck", {ControlKind::AutoCheckBox, ControlKind::CheckBox});
  return c && c->check != 0 ? 1 : 0;
}

void DialogDouble::SelectCell(int id, int row, int column) {
  ControlState* c = FindKind(id, "SelectCell", {ControlKind::ValueSet});
  if (!c || CellIndex(*c, id, row, column) < 0) return;
  c->selected_row = row;
  c->selected_column = column;
}

void DialogDouble::SetCellColour(int id, int row, int column, int32_t colour_index) {
  ControlState* c = FindKind(id, "SetCellColour", {ControlKind::ValueSet});
  if (!c) return;
  const int index = CellIndex(*c, id, row, column);
  if (index >= 0) c->colours[static_cast<std::size_t>(index)] = colour_index;
}

void DialogDouble::SetSpinLimits(int id, int32_t upper, int32_t lower) {
  ControlState* c = FindKind(id, "SetSpinLimits", {ControlKind::SpinButton});
  if (!c) return;
  EXPECT_LE(lower, upper);
  c->lower = lower;
  c->upper = upper;
}

void DialogDouble::SetSpinValue(int id, int32_t value) {
  ControlState* c = FindKind(id, "SetSpinValue", {ControlKind::SpinButton});
  if (!c) return;
  EXPECT_GE(value, c->lower) << "the spin button cannot show " << value;
  EXPECT_LE(value, c->upper) << "the spin button cannot show " << value;
  c->value = value;
}

int32_t DialogDouble::SpinValue(int id) {
  ControlState* c = FindKind(id, "SpinValue", {ControlKind::SpinButton});
  return c ? c->value : 0;
}

void DialogDouble::StartTimer(int timer_id, unsigned ms) {
  if (closed_) {
    ADD_FAILURE() << "timer started after the dialog closed";
    return;
  }
  timers_[timer_id] = Timer{ms, now_ms_ + ms};
}

void DialogDouble::StopTimer(int timer_id) { timers_.erase(timer_id); }

void DialogDouble::PostUserMessage(int message) {
  if (closed_) {
    ADD_FAILURE() << "message posted after the dialog closed";
    return;
  }
  posted_.push_back(message);
}

void DialogDouble::Dismiss(int result) {
  if (closed_) {
    ADD_FAILURE() << "dismissed twice";
    return;
  }
  closed_ = true;
  result_ = result;
  // The dialog's timers and queued messages end with it.
  for (const auto& [id, timer] : timers_) timers_at_close_.push_back(id);
  timers_.clear();
  posted_.clear();
}

}  // namespace tempul::test
