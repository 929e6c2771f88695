#pragma once
// The progress box the page writer fills while it works: a bar and its
// percentage, repainted at most every 30 ms so a long page is not slowed
// down by painting.

#include <QElapsedTimer>
#include <QWidget>

namespace dashboard {

class ProgressBox : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressBox(QWidget* parent = nullptr);
  void reset();
  void setPercent(double percent);
  // 100 %, painted at once: the file is complete.
  void showComplete();
  double percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double percent_ = 0;
  QElapsedTimer lastPaint_;
};

}  // namespace dashboard
