// End-of-job box: the count of what a job handled, with one OK button.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"

class QLabel;

class TECount : public TForm {
  Q_OBJECT
 public:
  explicit TECount(QWidget *owner);

  QLabel *Label1;
  QPushButton *Button1;  // OK

  // Modal until OK or the frame's close button; frees the box.
  void ShowEndMessage(int32_t msg, int32_t captionMsg, int32_t count, const std::string &text);
};
