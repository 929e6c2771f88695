/*
 * Paints a white box with a blue bar filled to the current percentage and the rounded percentage
 * centred on it. setPercent repaints at once only when no paint has been timed yet or 30 ms have
 * passed since the last one. showComplete always repaints immediately.
 */
#include "dashboard/progress_box.h"

#include <QPainter>
#include <cmath>

namespace dashboard {

ProgressBox::ProgressBox(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void ProgressBox::reset() {
  percent_ = 0;
  lastPaint_.invalidate();
  update();
}

void ProgressBox::setPercent(double percent) {
  percent_ = percent;
  // An invalid timer (new, or after reset) lets the first value paint at once; later values within
  // 30 ms only update the stored percent.
  if (!lastPaint_.isValid() || lastPaint_.elapsed() >= 30) {
    lastPaint_.start();
    repaint();
  }
}

void ProgressBox::showComplete() {
  percent_ = 100;
  lastPaint_.start();
  repaint();
}

void ProgressBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // Only the bar width is clamped to 0..100: a width of 200 at 37.4 % gives lround(74.8) = 75
  // pixels.
  const int w = int(std::lround(width() * std::min(100.0, std::max(0.0, percent_)) / 100.0));
  const long pct = std::lround(percent_);
  const QString text = pct == 0 ? QString(" %") : QString(" %1%").arg(pct);
  // Black on white beside the bar, white on the bar: readable at any percentage.
  p.drawText(rect(), Qt::AlignCenter, text);
  const QRect bar(0, 0, w, height());
  p.fillRect(bar, QColor(0, 0, 255));
  p.setClipRect(bar);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text);
}

}  // namespace dashboard
